// plotix: a network schedule by the critical path method.
//
//   plotix [switches]                     the program in its window (or headless, by PLOTIX_VIDEO)
//   plotix --batch FILE|- [--cp866]       the result table of a network read from a file
//   plotix --batch --demo [--cp866]       the result table of the sample network
//   plotix --send NAME TEXT...            one network message to the user logged in as NAME
//   plotix --help | -h | --version        the usage (app/Usage.cpp) or the version
#include <csignal>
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
  // A file-size limit makes a write fail (EFBIG), reported as the write error it is, instead
  // of killing the program in the middle of a file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // The words of a message are its text, whatever they look like.
  const bool send = !args.empty() && args[0] == "--send";
  // Asked what the program is: answered without a window, display or settings.
  if (!send)
    if (const int rc = app::RunInfoOptions(args); rc >= 0) return rc;
  if (const std::string why = platform::HeapSettingError(); !why.empty()) {
    std::fprintf(stderr, "plotix: %s\n", why.c_str());
    return 1;
  }
  platform::InitHeap();
  if (send) return app::RunSend(args);
  for (std::string_view a : args)
    if (a == "--batch") return app::RunBatch(args);
  for (const std::string& line : app::UnknownWordWarnings(args))
    std::fprintf(stderr, "%s\n", line.c_str());
  app::RunProgram(argc, argv);
}
