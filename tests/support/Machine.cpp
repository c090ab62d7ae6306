#include "support/Machine.h"

#include <cstdlib>

#include "app/Program.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/script/Script.h"
#include "platform/xms/XmsDriver.h"
#include "support/Run.h"

namespace e2e {

void MachineTest::StartMachine(const std::string& last, const std::vector<std::string>& switches,
                               std::uint32_t heap, MachineInput input) {
  MachineOptions options;
  options.last = last;
  options.switches = switches;
  options.heap = heap;
  options.input = input;
  StartMachine(options);
}

void MachineTest::StartMachine(const MachineOptions& options) {
  const std::string& last = options.last;
  if (started_) app::StopModules();
  dir_ = TestDir("machine");
  setenv("HOME", (dir_ / "home").c_str(), 1);
  setenv("TEMP", (dir_ / "tmp").c_str(), 1);
  setenv("PLOTIX_VIDEO", "headless", 1);
  unsetenv("PLOTIX_INPUT");
  platform::ResetHeap(options.heap);
  platform::ResetXmsDriver(options.xms_kb);
  drive_d_ = !options.drive_d.empty();
  if (drive_d_) {
    std::filesystem::create_directories(dir_ / options.drive_d);
    setenv("PLOTIX_DRIVE_D", (dir_ / options.drive_d).c_str(), 1);
  }
  if (!options.program.empty()) {
    std::filesystem::create_directories((dir_ / options.program).parent_path());
    platform::SetProgramPath((dir_ / options.program).string());
  }
  args_.assign({"plotix"});
  args_.insert(args_.end(), options.switches.begin(), options.switches.end());
  argv_.clear();
  for (std::string& a : args_)
    argv_.push_back(a.data());
  argv_.push_back(nullptr);
  ASSERT_TRUE(app::StartModules(static_cast<int>(args_.size()), argv_.data(), last)) << "no module " << last;
  started_ = true;
  if (options.input == MachineInput::kNone) {
    platform::StopInputScript();
    platform::InputIdle = nullptr;  // stopping the machine clears it too
  }
}

void MachineTest::TearDown() {
  if (started_) app::StopModules();
  started_ = false;
  if (drive_d_) unsetenv("PLOTIX_DRIVE_D");
  drive_d_ = false;
}

}  // namespace e2e
