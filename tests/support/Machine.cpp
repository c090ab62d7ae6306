/*
 * Starts the program's modules inside the test process and stops them again, with started_
 * recording whether there is anything to stop. Each start lays out a new directory, environment,
 * heap and argument list before any module runs.
 */
#include "support/Machine.h"

#include <cstdlib>

#include "app/Program.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/script/Script.h"
#include "support/Run.h"

namespace e2e {

void MachineTest::StartMachine(const std::string& last, const std::vector<std::string>& switches,
                               std::uint32_t heap, MachineInput input) {
  // A test may start the machine repeatedly; the old modules must stop before their heap is reset.
  if (started_) app::StopModules();
  dir_ = TestDir("machine");
  setenv("HOME", (dir_ / "home").c_str(), 1);
  setenv("TEMP", (dir_ / "tmp").c_str(), 1);
  setenv("PLOTIX_VIDEO", "headless", 1);
  unsetenv("PLOTIX_INPUT");
  platform::ResetHeap(heap);
  args_.assign({"plotix"});
  args_.insert(args_.end(), switches.begin(), switches.end());
  argv_.clear();
  // These pointers lead into args_, so it must be complete by now and stay unchanged afterwards.
  for (std::string& a : args_)
    argv_.push_back(a.data());
  argv_.push_back(nullptr);
  ASSERT_TRUE(app::StartModules(static_cast<int>(args_.size()), argv_.data(), last)) << "no module " << last;
  started_ = true;
  if (input == MachineInput::kNone) {
    platform::StopInputScript();
    platform::InputIdle = nullptr;  // stopping the machine clears it too
  }
}

void MachineTest::TearDown() {
  if (started_) app::StopModules();
  started_ = false;
}

}  // namespace e2e
