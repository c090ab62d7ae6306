#pragma once
// The machine fixture: the machine (platform::StartMachine) on a fresh heap, headless, with
// HOME and TEMP in the test's directory, then the modules a test names, started in the order
// given and stopped again in reverse after each test through the modules' own stop
// procedures, so that the next test starts from the same state and no fixture sets another
// module's globals by hand. It links the platform only: a test of a low layer names the
// modules of its layer and below that it needs.
//
//   class VMMTest : public e2e::MachineTest {};
//   TEST_F(VMMTest, ...) {
//     e2e::MachineOptions m;
//     m.modules = {{"files", util::InitFilesPaths, util::StopFilesPaths}, {"vmm", memory::InitVMM, memory::StopVMM}};
//     StartMachine(m); ...
//   }
//
// The program's own modules in the program's own order (app::StartModules, as far as a named
// module) are support/ProgramMachine.h's, for the tests of the application.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// The machine's input once it has started.
enum class MachineInput {
  // As a headless run without a script: the player with nothing to play, which ends the
  // process (exit code 3, "input script exhausted") once the program settles at a wait.
  kEndsAtFirstWait,
  // No input source (no script, no idle procedure): polls find nothing, a wait for a key
  // with none in the buffer returns at once with none, and the process goes on; the test puts
  // keys into the keyboard buffer itself (platform::PushKeyWord, platform::TypeKey).
  kNone,
};

// A module of the system: what starts it and what puts its state back to the start values
// (null where the module keeps nothing to put back).
struct Module {
  const char* name;
  void (*start)();
  void (*stop)();
};

// What a test asks of the machine beyond the program's defaults.
struct MachineOptions {
  // The modules to start after the machine, in this order (MachineTest).
  std::vector<Module> modules;
  // The last of the program's modules to start (app::ModuleNames); empty for all
  // (ProgramMachineTest).
  std::string last;
  std::vector<std::string> switches;   // the command line after the program's name
  std::uint32_t heap = 400000;         // bytes of conventional heap
  MachineInput input = MachineInput::kEndsAtFirstWait;
  // The program's file, relative to the test's directory: its folder is the program's folder,
  // where the program finds and writes its own files. Empty: the test binary's own.
  std::filesystem::path program;
  // A folder, relative to the test's directory, that is drive D: (set before the program's
  // path is taken apart into drive and folder). Empty: no drive D:.
  std::filesystem::path drive_d;
  // Kilobytes of extended memory the XMS driver offers; -1: the machine's own.
  int xms_kb = -1;
  // The display adapter the graphics detection finds (PLOTIX_ADAPTER); empty: the machine's own.
  std::string adapter;
};

class MachineTest : public testing::Test {
 protected:
  void StartMachine(const MachineOptions& options);
  void TearDown() override;

  // Starts the modules (after the machine's environment is set up) and stops them again;
  // ProgramMachineTest starts the program's own.
  virtual bool StartModules(const MachineOptions& options, int argc, char** argv);
  virtual void StopModules();

  std::filesystem::path dir_;  // the test's directory: home/, tmp/

 private:
  void StopAll();

  bool started_ = false;
  bool drive_d_ = false;
  bool adapter_ = false;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
  std::vector<Module> modules_;
  std::size_t started_modules_ = 0;
};

}  // namespace e2e
