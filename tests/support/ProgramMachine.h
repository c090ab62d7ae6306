#pragma once
// The machine fixture with the program's own modules, started in the program's own order
// through app::StartModules (as far as a named module, so a test of the windows needs no help
// file) and stopped through app::StopModules: for the tests of the application, which link it.
//
//   class AppTest : public e2e::ProgramMachineTest {};
//   TEST_F(AppTest, ...) { StartMachine("windows"); ... }
#include "support/Machine.h"

namespace e2e {

class ProgramMachineTest : public MachineTest {
 protected:
  using MachineTest::StartMachine;
  // `last`: the last module to start (app::ModuleNames), empty for all; `switches`: the
  // command line after the program's name; `heap`: bytes of conventional heap.
  void StartMachine(const std::string& last = "", const std::vector<std::string>& switches = {},
                    std::uint32_t heap = 400000, MachineInput input = MachineInput::kEndsAtFirstWait);

  bool StartModules(const MachineOptions& options, int argc, char** argv) override;
  void StopModules() override;
};

}  // namespace e2e
