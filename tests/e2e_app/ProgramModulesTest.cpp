// The upward procedures the program installs when its modules start: the error module's beep
// sounds on the PC speaker, and the memory manager's busy pointer is the mouse module's shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/Program.h"
#include "errors/Errors.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "platform/clock/Clock.h"
#include "platform/heap/Heap.h"
#include "platform/sound/Sound.h"

namespace {

std::vector<unsigned> tones;
// The hook in place once the modules have started, or null. RecordTone passes each tone on to it,
// so recording adds to the sound path instead of replacing it.
void (*speaker_before)(unsigned) = nullptr;
void RecordTone(unsigned hz) {
  tones.push_back(hz);
  if (speaker_before) speaker_before(hz);
}

class ProgramModules : public testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share the started modules, the recorded tones and
  // the pointer shape.
  static void SetUpTestSuite() {
    const std::filesystem::path tmp = std::filesystem::path(testing::TempDir()) / "program_modules";
    std::filesystem::create_directories(tmp);
    setenv("TEMP", tmp.c_str(), 1);
    setenv("PLOTIX_VIDEO", "headless", 1);
    unsetenv("PLOTIX_INPUT");
    platform::InitHeap();
    static char name[] = "plotix";
    static char* argv[] = {name, nullptr};
    app::StartModules(1, argv);
    ASSERT_TRUE(input::MouseInit());
    speaker_before = platform::SpeakerHook;
    platform::SpeakerHook = RecordTone;
  }
};

TEST_F(ProgramModules, BeepSoundsTheSpeakerForItsLength) {
  // Drops tones left by anything that sounded earlier in the process.
  tones.clear();
  const std::uint64_t before = platform::MsNow();
  errors::Beep(500, 50);
  EXPECT_EQ(tones, (std::vector<unsigned>{500, 0}));
  EXPECT_EQ(platform::SoundFrequency(), 0u);
  // Only a lower bound, since a loaded machine can stretch the wait.
  EXPECT_GE(platform::MsNow() - before, 50u);
}

TEST_F(ProgramModules, BusyPointerOfTheMemoryManagerIsTheMouseShape) {
  ASSERT_NE(memory::MouseCursorProc, nullptr);
  std::uint16_t previous = 0;
  // Fixes the starting shape at 1, so the values returned below are known.
  input::MouseCursor(1, previous);
  // The procedure returns the shape it replaces: setting 2 over 1 gives 1, then setting 1 again
  // gives 2.
  EXPECT_EQ(memory::MouseCursorProc(2), 1);
  EXPECT_EQ(input::MouseDriver.shape, 2);
  EXPECT_EQ(memory::MouseCursorProc(1), 2);
  EXPECT_EQ(input::MouseDriver.shape, 1);
}

}  // namespace
