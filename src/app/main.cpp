// plotix: a network schedule by the critical path method.
//
//   plotix [switches]                     the program in its window (or headless, by PLOTIX_VIDEO)
//   plotix --batch FILE|- [--cp866]       the result table of a network read from a file
//   plotix --batch --demo [--cp866]       the result table of the sample network
//   plotix --send NAME TEXT...            one network message to the user logged in as NAME
//   plotix --help | -h | --version        the usage (app/Usage.cpp) or the version
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/Batch.h"
#include "app/Program.h"
#include "app/Send.h"
#include "app/Usage.h"
#include "platform/heap/Heap.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // The words of a message are its text, whatever they look like.
  if (!args.empty() && args[0] == "--send") {
    platform::InitHeap();
    return app::RunSend(args);
  }
  // Asked what the program is: answered without a window, display or settings.
  if (const int rc = app::RunInfoOptions(args); rc >= 0) return rc;
  platform::InitHeap();
  for (std::string_view a : args)
    if (a == "--batch") return app::RunBatch(args);
  for (const std::string& line : app::UnknownWordWarnings(args))
    std::fprintf(stderr, "%s\n", line.c_str());
  app::RunProgram(argc, argv);
}
