// The machine fixture's two inputs. Started as a headless run without a script, the machine
// ends the process at the program's first settled wait, as the real program does; started
// without an input source, a test can poll and wait (nothing comes), put keys into the buffer
// itself and read them, and the process goes on.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/keyboard/Keyboard.h"
#include "platform/script/Script.h"
#include "support/ProgramMachine.h"

namespace {

class MachineInputTest : public e2e::ProgramMachineTest {
 protected:
  // The program at a wait for the user: it polls and finds nothing, again and again.
  static int PollsFindingNothing(int polls) {
    int empty = 0;
    for (int i = 0; i < polls; ++i)
      if (!platform::KeyPressed()) ++empty;
    return empty;
  }
};

TEST_F(MachineInputTest, TheHeadlessRunsEmptyScriptEndsTheProcessAtTheFirstWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StartMachine("keyboard");
        PollsFindingNothing(100000);
      },
      testing::ExitedWithCode(3), "input script exhausted");
}

TEST_F(MachineInputTest, WithoutAnInputSourceTheTestTypesTheKeys) {
  struct Case {
    const char* last;
  };
  for (const Case c : {Case{"keyboard"}, Case{"comface"}}) {
    SCOPED_TRACE(c.last);
    StartMachine(c.last, {}, 400000, e2e::MachineInput::kNone);
    EXPECT_FALSE(platform::InputScriptActive());
    EXPECT_EQ(PollsFindingNothing(100000), 100000);
    // A wait for a key with none there: none, at once.
    EXPECT_EQ(platform::ReadKey(), 0);
    // Keys the test puts into the buffer come out in order; then the buffer is empty again.
    const std::uint16_t words[] = {0x1E61 /* a */, 0x3062 /* b */};
    for (const std::uint16_t w : words)
      ASSERT_TRUE(platform::PushKeyWord(w));
    EXPECT_EQ(platform::KeysWaiting(), 2);
    ASSERT_TRUE(platform::KeyPressed());
    EXPECT_EQ(platform::ReadKey(), 'a');
    EXPECT_EQ(platform::ReadKey(), 'b');
    EXPECT_FALSE(platform::KeyPressed());
  }
}

}  // namespace
