/*
 * Packs the arguments into MachineOptions for the base fixture and forwards its two module hooks
 * to the application; options.last travels through the base to tell app::StartModules where to
 * stop.
 */
#include "support/ProgramMachine.h"

#include "app/Program.h"

namespace e2e {

void ProgramMachineTest::StartMachine(const std::string& last, const std::vector<std::string>& switches,
                                      std::uint32_t heap, MachineInput input) {
  MachineOptions options;
  options.last = last;
  options.switches = switches;
  options.heap = heap;
  options.input = input;
  MachineTest::StartMachine(options);
}

bool ProgramMachineTest::StartModules(const MachineOptions& options, int argc, char** argv) {
  return app::StartModules(argc, argv, options.last);
}

void ProgramMachineTest::StopModules() {
  app::StopModules();
}

}  // namespace e2e
