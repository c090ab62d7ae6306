// plotix: a network schedule by the critical path method.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/Batch.h"
#include "platform/heap/Heap.h"

int main(int argc, char** argv) {
  platform::InitHeap();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::string_view a : args)
    if (a == "--batch") return app::RunBatch(args);
  std::fprintf(stderr,
               "usage: plotix --batch FILE|- [--cp866]  or  plotix --batch --demo [--cp866]\n"
               "(the interactive program is not part of this build yet)\n");
  return 1;
}
