/*
 * Brings up the simulated machine for window tests and gives them ways to look at the result.
 * Start hands the modules to the machine fixture in dependency order, then hooks the speaker and
 * clears the paint log and tone count. Tests open windows with OpenPainted, whose client areas
 * PaintSolid fills, and then compare copies of the active video page, count pixels or read the
 * log. The log, the paint hook and the tone count are globals shared by all tests, so Start must
 * run before they are relied on.
 */
#include "WinTestSupport.h"

#include <unistd.h>

#include <cstdlib>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "platform/mouse/Mouse.h"
#include "platform/runtime/Runtime.h"
#include "platform/sound/Sound.h"
#include "platform/video/Video.h"
#include "platform/xms/XmsDriver.h"
#include "support/Run.h"
#include "util/FilesPaths.h"
#include "windows/WindowsL.h"
#include "support/Golden.h"

namespace fs = std::filesystem;

namespace wintest {

namespace {

int tones = 0;

void CountTone(unsigned hz) {
  // Sounds of other frequencies pass uncounted.
  if (hz == 500) ++tones;
}

}  // namespace

void WindowTest::Start(const MachineSetup& setup) {
  e2e::MachineOptions machine;
  machine.switches = setup.switches;
  machine.adapter = setup.adapter;
  machine.heap = setup.heap;
  machine.xms_kb = setup.xms_kb;
  machine.input = e2e::MachineInput::kNone;
  machine.program = "PLOTIX";
  // The modules of the windows and below, in the program's order; the screen comes up before
  // the memory manager, which the tests run without halting or messages.
  machine.modules = {
      {"files", util::InitFilesPaths, util::StopFilesPaths},
      {"exits", errors::InitExitChain, errors::StopExitChain},
      {"mouse", input::InitMouse, input::StopMouse},
      {"graphics", gfx::InitGraphSupport, gfx::StopGraphSupport},
      {"drivers", gfx::RegisterLinkedGraphics, gfx::ForgetLinkedGraphics},
      {"screen",
       [] {
         errors::ErrorLogOn = false;
         // Set before SetGraph, which brings up the screen; the host directory is first turned
         // into a DOS path.
         gfx::BgiDir = platform::DosPathOf(ZUL_DIR);
         gfx::SetGraph();
         gfx::ClearColor = 7;
       },
       nullptr},
      {"xms", memory::XmsInit, memory::StopXms},
      {"vmm",
       [] {
         memory::MemPolicy = memory::MemoryPolicy::ExtendedAllowed;
         memory::HaltOnMemError = false;
         memory::MsgOnMemError = false;
         memory::InitVMM();
       },
       memory::StopVMM},
      {"states", windows::InitStateStack, windows::DoneStateStack},
      {"windows", windows::InitWinsMan, windows::StopWinsMan},
  };
  StartMachine(machine);
  swap_dir_ = dir_ / "tmp";
  // Hooked after the machine is up, and followed by a reset, so a second Start within one test
  // also begins from zero.
  platform::SpeakerHook = CountTone;
  PaintLog.clear();
  OnPaint = nullptr;
  ResetTones();
}

int Tones() {
  return tones;
}

void ResetTones() {
  tones = 0;
}

std::vector<std::uint8_t> Screen() {
  platform::VideoMemory& v = platform::Video();
  // Returned by value: a picture kept by a test does not change with later drawing.
  return v.pages[v.active_page];
}

std::uint8_t Pixel(int x, int y) {
  platform::VideoMemory& v = platform::Video();
  return v.Page(v.active_page)[y * v.width + x];
}

int CountColor(int x1, int y1, int x2, int y2, std::uint8_t c) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      n += Pixel(x, y) == c;
  return n;
}

int CountDiff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x1, int y1, int x2,
              int y2) {
  // Both pictures are indexed with the present screen width, so they must have been taken in a
  // mode of that same width.
  const int w = platform::Video().width;
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      n += a[y * w + x] != b[y * w + x];
  return n;
}

void PaintBackground() {
  platform::VideoMemory& v = platform::Video();
  std::uint8_t* page = v.Page(v.active_page);
  // Bands are 5 pixels wide and move 2 pixels left per row: colour 1 covers x 5 to 9 in row 0 and
  // x 3 to 7 in row 1. In a row the pattern repeats after 80 pixels.
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x)
      page[y * v.width + x] = static_cast<std::uint8_t>(((x + 2 * y) / 5) % 16);
  ++v.generation;
}


testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image) {
  return e2e::MatchesGolden("windows", name, image);
}

int BlocksOfKind(std::uint8_t kind) {
  int n = 0;
  for (std::int32_t i = 1; i <= util::ListCount(memory::BlockList); ++i) {
    // Positions count from 1, and an empty entry adds nothing.
    auto* b = static_cast<memory::VMMBlock*>(util::ListGet(memory::BlockList, i));
    n += b != nullptr && b->kind == kind;
  }
  return n;
}

input::MouseState LeftAt(int x, int y) {
  input::MouseState m;
  m.x = static_cast<std::int16_t>(x);
  m.y = static_cast<std::int16_t>(y);
  m.left = true;
  return m;
}

std::vector<WindowHandle> PaintLog;
void (*OnPaint)(WindowHandle painted) = nullptr;

void PaintSolid(windows::ScreenState& s, std::int16_t, std::int16_t, std::int16_t width,
                std::int16_t height) {
  // The hook runs before the window is logged or drawn, so from there PaintLog ends with the paint
  // before this one.
  if (OnPaint != nullptr) OnPaint(s.Handle);
  PaintLog.push_back(s.Handle);
  windows::RedrawDecorations(s);
  const std::uint8_t slot = windows::FindPaintProc(s, PaintSolid);
  // The slot object is no pointer here but the colour number itself, cast back. Slots count from
  // 1, hence the index one lower.
  const auto colour = static_cast<int>(reinterpret_cast<std::uintptr_t>(s.SlotObject[slot - 1]));
  platform::SetFillStyle(platform::SolidFill, colour);
  gfx::FillBox(0, 0, width, height);
  platform::SetColor(0);
  platform::Line(0, 0, width, height);
}

WindowHandle OpenPainted(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint32_t flags,
                         const char* title) {
  using windows::CreateWindow;
  const WindowHandle h =
      CreateWindow(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                   static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), title, "", flags);
  // The procedure and its colour are attached before the window opens, because PaintSolid looks up
  // both whenever it is called.
  const std::uint8_t slot = windows::AddPaintProc(h, PaintSolid);
  windows::SetSlotObject(h, slot, reinterpret_cast<void*>(std::uintptr_t{colour}), 3);
  windows::OpenWindow(h);
  // Opening clears the client area; the window's picture is what its paint procedure draws.
  if (windows::WindowRec* rec = windows::FindWindow(h)) windows::Display(rec->Screen, false);
  return h;
}

}  // namespace wintest
