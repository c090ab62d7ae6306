// A small program over the line editor and the value-input and file-write dialogs: it starts
// the modules in the program's order, enters graphics with SetGraph and runs one scenario,
// chosen by its first arguments, then reports what the user got:
//
//   edit MAXLEN TEXT [viewer] [hold]   GrEdStr in a window at (10, 10), frame mask 8
//       -> edit [TEXT] cancelled C frame F last K
//   text INITIAL                       InputText
//       -> text [TEXT] aborted A
//   int DEFAULT                        InputInteger
//       -> int N aborted A
//   real DEFAULT                       InputReal
//       -> real X aborted A            (X with 4 decimals)
//   output NAME ASK                    CreateOutputFile (ASK 1: the file dialog first)
//       -> output OK name [NAME]       and, when created, the line "written" in the file
//
// "viewer" fills the exit sets as the list viewer does; "hold" waits for one more key after
// editing, so that the screen can be taken without the editor. The key F2 stands for help: a
// filter opens a window over the field, closes it and swallows the key.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Program.h"
#include "dialogs/GrEdStr.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/console/Console.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/runtime/Runtime.h"
#include "services/ValueDialogs.h"
#include "text/NumText.h"
#include "util/FilesPaths.h"
#include "windows/WinsMan.h"

namespace {

void Print(const std::string& line) {
  platform::ConsoleWriteLn(ShortString::FromUtf8(line));
}

std::string Utf8(const ShortString& s) {
  return s.ToUtf8();
}

constexpr KeyCode kKeyF2 = -60;

input::KeyFilterProc FilterBefore = nullptr;

// What help does to the field: a window over it, gone again, and the key swallowed.
KeyCode HelpLikeFilter(KeyCode k) {
  if (k == kKeyF2) {
    const WindowHandle cover = windows::CreateWindow(40, 40, 300, 200, "Cover", "", windows::WF_CLOSE);
    windows::OpenWindow(cover);
    windows::CloseWindow(cover);
    return 0;
  }
  return FilterBefore(k);
}

int RunEdit(int argc, char** argv) {
  if (argc < 4) return 2;
  const int max_length = std::atoi(argv[2]);
  ShortString text = ShortString::FromUtf8(argv[3]);
  bool hold = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "viewer") == 0) {
      dialogs::EditExitKeys = text::CharSet();
      dialogs::EditExitExtKeys = text::CharSet{72, 73, 80, 81, 117, 118, 119, 132};
    }
    if (std::strcmp(argv[i], "hold") == 0) hold = true;
  }
  const WindowHandle w = windows::CreateWindow(80, 60, 560, 130, "Edit", "", windows::WF_CLOSE);
  windows::OpenWindow(w);
  windows::AddPaintProc(w, dialogs::EditFieldPaint);
  bool cancelled = false;
  std::uint32_t frame = 0;
  dialogs::GrEdStr(10, 10, static_cast<std::uint8_t>(max_length), text, cancelled, windows::kHitClose, frame,
                   w);
  Print("edit [" + Utf8(text) + "] cancelled " + std::to_string(cancelled) + " frame " +
        std::to_string(frame) + " last " + std::to_string(input::LastExitKey));
  if (hold) input::GetKey();
  windows::CloseWindow(w);
  return 0;
}

std::string Aborted() {
  return " aborted " + std::to_string(services::InputAborted);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own start-up, as far as this program needs it.
  app::StartModules(argc, argv, "drivers");


  gfx::SetGraph();
  FilterBefore = input::KeyFilter;
  input::KeyFilter = HelpLikeFilter;

  const std::string scenario = argc > 1 ? argv[1] : "";
  int rc = 0;
  if (scenario == "edit") {
    rc = RunEdit(argc, argv);
  } else if (scenario == "text" && argc > 2) {
    services::InputAborted = false;
    const ShortString r = services::InputText("Имя", "Введите имя : ", "", ShortString::FromUtf8(argv[2]),
                                              services::InputAborted);
    Print("text [" + Utf8(r) + "]" + Aborted());
  } else if (scenario == "int" && argc > 2) {
    services::InputAborted = false;
    const std::int32_t r = services::InputInteger(std::atol(argv[2]), "Параметры", "Введите номер : ", "",
                                                  services::InputAborted);
    Print("int " + std::to_string(r) + Aborted());
  } else if (scenario == "real" && argc > 2) {
    services::InputAborted = false;
    const Real r =
        services::InputReal(std::atof(argv[2]), "Параметры", "Введите время : ", "", services::InputAborted);
    Print("real " + text::FixStr(r, 0, 4).ToUtf8() + Aborted());
  } else if (scenario == "output" && argc > 3) {
    // Host paths given to the probe are named in their DOS form, as a user would type them.
    ShortString name = argv[2][0] == '/' ? platform::DosPathOf(argv[2]) : ShortString::FromUtf8(argv[2]);
    platform::FileVar file;
    const bool ok =
        services::CreateOutputFile(name, file, "Результат не сохранен !", std::strcmp(argv[3], "1") == 0);
    Print("output " + std::to_string(ok) + " name [" + Utf8(name) + "]");
    if (ok) {
      platform::WriteLine(file, "written");
      platform::Close(file);
    }
  } else {
    Print("unknown scenario");
    rc = 2;
  }
  platform::Halt(rc);
}
