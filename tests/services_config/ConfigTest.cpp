// The switch table, the stroked-font scaling by screen height and the /CC conversion, with
// the settings set straight before every case (the switches are read from the command line
// each time they are applied).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/Colors.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "platform/dos/Dos.h"
#include "platform/keyboard/Keyboard.h"
#include "services/ComFace.h"

namespace {

void CommandLine(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"plotix"};
  for (const auto& a : args)
    argv.push_back(a.c_str());
  platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct Settings {
  bool halt, save_back, redraw, pages, clicks;
  memory::MemoryPolicy policy;
  std::int16_t clear;
};

Settings Now() {
  return {memory::HaltOnMemError, gfx::SaveBack,     gfx::ReDrawAll, gfx::UsePages,
          input::KeyClickOn,      memory::MemPolicy, gfx::ClearColor};
}

// The values every case starts from: none of them is what a switch sets.
void Reset() {
  memory::HaltOnMemError = true;
  memory::MemPolicy = memory::MemoryPolicy::ExtendedAllowed;
  gfx::SaveBack = true;
  gfx::ReDrawAll = true;
  gfx::UsePages = false;
  gfx::ClearColor = 15;
  input::KeyClickOn = true;
  platform::BiosKeyFlags() &= static_cast<std::uint8_t>(~platform::kFlagScrollLock);
}

struct SwitchCase {
  std::vector<std::string> args;
  Settings expected;
};

class ApplySwitchesTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(ApplySwitchesTest, SetsWhatTheTableSays) {
  Reset();
  CommandLine(GetParam().args);
  services::ApplySwitches();
  const Settings s = Now();
  const Settings& e = GetParam().expected;
  EXPECT_EQ(s.halt, e.halt);
  EXPECT_EQ(s.policy, e.policy);
  EXPECT_EQ(s.save_back, e.save_back);
  EXPECT_EQ(s.redraw, e.redraw);
  EXPECT_EQ(s.pages, e.pages);
  EXPECT_EQ(s.clear, e.clear);
  EXPECT_EQ(s.clicks, e.clicks);
}

constexpr memory::MemoryPolicy kXms = memory::MemoryPolicy::ExtendedAllowed;
constexpr memory::MemoryPolicy kNoXms = memory::MemoryPolicy::HeapAndDisk;

// halt, save_back, redraw, pages, clicks, policy, clear. Without switches UsePages follows
// ReDrawAll (true here), so every case that keeps ReDrawAll has pages true.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplySwitchesTest,
    testing::Values(SwitchCase{{}, {true, true, true, true, true, kXms, 15}},
                    SwitchCase{{"/nohalt", "/xms-"}, {false, true, true, true, true, kNoXms, 15}},
                    SwitchCase{{"/NOHALT", "/XmS-"}, {false, true, true, true, true, kNoXms, 15}},
                    SwitchCase{{"/XMS-", "/XMS+"}, {true, true, true, true, true, kXms, 15}},
                    SwitchCase{{"/XMS+", "/XMS-"}, {true, true, true, true, true, kXms, 15}},
                    SwitchCase{{"/SaveBack-"}, {true, false, true, true, true, kXms, 15}},
                    SwitchCase{{"/SaveBack-", "/SaveBack+"}, {true, true, true, true, true, kXms, 15}},
                    SwitchCase{{"/ReDraw-"}, {true, true, false, false, true, kXms, 15}},
                    SwitchCase{{"/ReDraw-", "/Pages+"}, {true, true, false, true, true, kXms, 15}},
                    SwitchCase{{"/ReDraw+", "/ReDraw-"}, {true, true, false, false, true, kXms, 15}},
                    SwitchCase{{"/Pages-"}, {true, true, true, false, true, kXms, 15}},
                    SwitchCase{{"/Pages+", "/Pages-"}, {true, true, true, false, true, kXms, 15}},
                    SwitchCase{{"/CC3"}, {true, true, true, true, true, kXms, 3}},
                    SwitchCase{{"/cc12"}, {true, true, true, true, true, kXms, 12}},
                    SwitchCase{{"/CC$A"}, {true, true, true, true, true, kXms, 10}},
                    SwitchCase{{"/CC"}, {true, true, true, true, true, kXms, 15}},
                    SwitchCase{{"/CCx"}, {true, true, true, true, true, kXms, 15}},
                    SwitchCase{{"/CC3x"}, {true, true, true, true, true, kXms, 15}},
                    SwitchCase{{"/CC99999"}, {true, true, true, true, true, kXms, 15}},
                    // A switch is a whole word: these are not "/NoHalt" or "/XMS-".
                    SwitchCase{{"/NoHaltX", "XMS-"}, {true, true, true, true, true, kXms, 15}}));

TEST(ApplySwitches, ScrollLockTurnsKeyClicksOff) {
  Reset();
  CommandLine({});
  platform::BiosKeyFlags() |= platform::kFlagScrollLock;
  services::ApplySwitches();
  EXPECT_FALSE(input::KeyClickOn);
  // Scroll Lock released later does not bring the clicks back.
  platform::BiosKeyFlags() &= static_cast<std::uint8_t>(~platform::kFlagScrollLock);
  services::ApplySwitches();
  EXPECT_FALSE(input::KeyClickOn);
  Reset();
}

TEST(ApplySwitches, SecondApplicationFollowsTheSetupsChangesOfReDrawAll) {
  Reset();
  CommandLine({});
  services::ApplySwitches();
  EXPECT_TRUE(gfx::UsePages);
  gfx::ReDrawAll = false;  // as graphics start-up or the set-up may leave it
  services::ApplySwitches();
  EXPECT_FALSE(gfx::UsePages);
}

// The scaling table, highest y -> MultX, DivX, MultY, DivY, written out from the rows of
// screen heights: up to 200, 201 to 400, 401 to 600, above.
struct ScaleCase {
  int max_y;
  std::uint16_t mx, dx, my, dy;
};

TEST(FontScale, ByScreenHeight) {
  const ScaleCase cases[] = {
      {0, 47, 100, 40, 100},   {199, 47, 100, 40, 100},   {200, 47, 100, 40, 100},   {201, 49, 100, 55, 100},
      {349, 49, 100, 55, 100}, {400, 49, 100, 55, 100},   {401, 49, 100, 81, 100},   {479, 49, 100, 81, 100},
      {600, 49, 100, 81, 100}, {601, 100, 100, 100, 100}, {767, 100, 100, 100, 100},
  };
  for (const auto& c : cases) {
    const services::FontScaleFactors f = services::FontScaleFor(c.max_y);
    EXPECT_EQ(f.MultX, c.mx) << c.max_y;
    EXPECT_EQ(f.DivX, c.dx) << c.max_y;
    EXPECT_EQ(f.MultY, c.my) << c.max_y;
    EXPECT_EQ(f.DivY, c.dy) << c.max_y;
  }
}

TEST(FontScale, SmallFontIsWidenedAndHeightened) {
  // 47 x 2.7 = 126.9, 40 x 2.7 = 108, 49 x 2.7 = 132.3, 81 x 2.7 = 218.7, rounded; the
  // divisors stay.
  const ScaleCase cases[] = {{200, 127, 100, 108, 100}, {479, 132, 100, 219, 100}};
  for (const auto& c : cases) {
    const services::FontScaleFactors f = services::SmallFontScaleFor(c.max_y);
    EXPECT_EQ(f.MultX, c.mx) << c.max_y;
    EXPECT_EQ(f.DivX, c.dx) << c.max_y;
    EXPECT_EQ(f.MultY, c.my) << c.max_y;
    EXPECT_EQ(f.DivY, c.dy) << c.max_y;
  }
  // 55 x 2.7 = 148.5 lies on the rounding edge of the 6-byte real.
  const services::FontScaleFactors mid = services::SmallFontScaleFor(349);
  EXPECT_GE(mid.MultY, 148);
  EXPECT_LE(mid.MultY, 149);
  EXPECT_EQ(mid.MultX, 132);
  // 100 x 2.7 = 270 does not fit the byte of a font entry: the largest factor it holds.
  const services::FontScaleFactors big = services::SmallFontScaleFor(767);
  EXPECT_EQ(big.MultX, 255);
  EXPECT_EQ(big.MultY, 255);
  EXPECT_EQ(big.DivX, 100);
}

}  // namespace
