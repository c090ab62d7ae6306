// The machine fixture of the low layers: the machine, then the modules a test names, started
// in the order given and stopped in reverse, with nothing of the application linked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard/Keyboard.h"
#include "support/Machine.h"

namespace {

std::vector<std::string> steps;

void StartA() { steps.push_back("start a"); }
void StopA() { steps.push_back("stop a"); }
void StartB() { steps.push_back("start b"); }
void StopC() { steps.push_back("stop c"); }

class MachineModulesTest : public e2e::MachineTest {
 protected:
  static e2e::MachineOptions Options() {
    e2e::MachineOptions m;
    m.input = e2e::MachineInput::kNone;
    // b keeps nothing to put back; c only puts back what the test set.
    m.modules = {{"a", StartA, StopA}, {"b", StartB, nullptr}, {"c", nullptr, StopC}};
    return m;
  }
};

TEST_F(MachineModulesTest, StartsInOrderAndStopsInReverse) {
  steps.clear();
  StartMachine(Options());
  EXPECT_EQ(steps, (std::vector<std::string>{"start a", "start b"}));
  // The machine itself is there: its keyboard buffer takes a key.
  EXPECT_TRUE(platform::PushKeyWord(0x1E61));
  EXPECT_TRUE(platform::KeyPressed());
  TearDown();
  EXPECT_EQ(steps, (std::vector<std::string>{"start a", "start b", "stop c", "stop a"}));
}

TEST_F(MachineModulesTest, ASecondStartStopsTheFirst) {
  steps.clear();
  StartMachine(Options());
  StartMachine(Options());
  EXPECT_EQ(steps, (std::vector<std::string>{"start a", "start b", "stop c", "stop a", "start a", "start b"}));
}

}  // namespace
