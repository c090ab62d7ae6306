/*
 * Builds a fresh machine for a test and takes it down again. StartMachine first stops what an
 * earlier call left running, then sets the environment, heap and command line, and only then
 * starts the modules. TearDown and a repeated start share StopAll, whose flags record what there
 * is to undo.
 */
#include "support/Machine.h"

#include <cstdlib>

#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/runtime/Vectors.h"
#include "platform/script/Script.h"
#include "platform/xms/XmsDriver.h"
#include "support/Run.h"

namespace e2e {

void MachineTest::StartMachine(const MachineOptions& options) {
  StopAll();
  dir_ = TestDir("machine");
  setenv("HOME", (dir_ / "home").c_str(), 1);
  setenv("TEMP", (dir_ / "tmp").c_str(), 1);
  setenv("PLOTIX_VIDEO", "headless", 1);
  unsetenv("PLOTIX_INPUT");
  adapter_ = !options.adapter.empty();
  if (adapter_) setenv("PLOTIX_ADAPTER", options.adapter.c_str(), 1);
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
  // argv_ points into the strings of args_, so it is rebuilt only after args_ has its final size.
  // Both are members, which keeps the pointers valid after this call returns.
  argv_.clear();
  for (std::string& a : args_)
    argv_.push_back(a.data());
  // The closing null is not counted in argc, which comes from args_.
  argv_.push_back(nullptr);
  ASSERT_TRUE(StartModules(options, static_cast<int>(args_.size()), argv_.data())) << "no module " << options.last;
  started_ = true;
  if (options.input == MachineInput::kNone) {
    platform::StopInputScript();
    platform::InputIdle = nullptr;  // stopping the machine clears it too
  }
}

bool MachineTest::StartModules(const MachineOptions& options, int argc, char** argv) {
  // As the program starts: the command line and the interrupt vectors fed by the host's
  // signals, the machine, then the modules.
  platform::SetCommandLine(argc, argv);
  platform::InstallSignalVectors();
  platform::StartMachine();
  modules_ = options.modules;
  // The counter is a member because StopModules walks back from it: after three starts it is 3,
  // and the stops run for entries 2, 1 and 0.
  for (started_modules_ = 0; started_modules_ < modules_.size(); ++started_modules_)
    if (modules_[started_modules_].start != nullptr) modules_[started_modules_].start();
  return true;
}

void MachineTest::StopModules() {
  while (started_modules_ > 0) {
    const Module& m = modules_[--started_modules_];
    if (m.stop != nullptr) m.stop();
  }
  platform::StopMachine();
}

void MachineTest::StopAll() {
  // The flags are cleared as they are used, so a second call in a row does nothing.
  if (started_) StopModules();
  started_ = false;
  if (drive_d_) unsetenv("PLOTIX_DRIVE_D");
  drive_d_ = false;
  if (adapter_) unsetenv("PLOTIX_ADAPTER");
  adapter_ = false;
}

void MachineTest::TearDown() {
  StopAll();
}

}  // namespace e2e
