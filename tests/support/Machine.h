#pragma once
// The machine fixture: the program's own modules, started in the program's own order through
// app::StartModules (as far as a named module, so a test of the windows needs no help file),
// on a fresh heap, headless, with HOME and TEMP in the test's directory; stopped again after
// each test through the modules' own stop procedures, so the next test starts from the same
// state and no fixture sets another module's globals by hand.
//
//   class WindowsTest : public e2e::MachineTest {};
//   TEST_F(WindowsTest, ...) { StartMachine("windows"); ... }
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

class MachineTest : public testing::Test {
 protected:
  // `last`: the last module to start (app::ModuleNames), empty for all; `switches`: the
  // command line after the program's name; `heap`: bytes of conventional heap.
  void StartMachine(const std::string& last = "", const std::vector<std::string>& switches = {},
                    std::uint32_t heap = 400000, MachineInput input = MachineInput::kEndsAtFirstWait);
  void TearDown() override;

  std::filesystem::path dir_;  // the test's directory: home/, tmp/

 private:
  bool started_ = false;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

}  // namespace e2e
