// plotix: a network schedule by the critical path method.
//
//   plotix [switches]                     the program in its window (or headless, by PLOTIX_VIDEO)
//   plotix --batch FILE|- [--cp866]       the result table of a network read from a file
//   plotix --batch --demo [--cp866]       the result table of the sample network
//   plotix --send NAME TEXT...            one network message to the user logged in as NAME
//   plotix --load FILE [switches]         the program with the network of FILE computed
//   plotix --help | -h | --version        the usage (app/Usage.cpp) or the version
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/Batch.h"
#include "app/Commands.h"
#include "app/Schedule.h"
#include "app/Program.h"
#include "app/Send.h"
#include "app/Usage.h"
#include "platform/console/Terminal.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"

int main(int argc, char** argv) {
  // A file-size limit makes a write fail (EFBIG), reported as the write error it is, instead
  // of killing the program in the middle of a file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // The terminal gets its locale's character set; --cp866 output is bytes as they are.
  bool raw = false;
  for (std::string_view a : args)
    raw = raw || a == "--cp866";
  if (!raw) platform::ConvertTerminalOutput(platform::LocaleCharset());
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
    if (a == "--batch") return app::RunBatch(args, argv[0]);
  // --load FILE: the file is read (and refused, exit 2) before graphics start; the rest of
  // the words are the program's switches.
  std::vector<std::string> words(argv + 1, argv + argc);
  // The desktop entry's "--load %f" started without a file (from the menu) is the program
  // without a network.
  if (!words.empty() && words.back() == "--load") words.pop_back();
  std::string load, error;
  if (!app::TakeLoadSwitch(words, load, error)) {
    std::fprintf(stderr, "plotix: %s\n%s", error.c_str(), app::kBatchUsage);
    return app::kBatchExitUsage;
  }
  const std::vector<std::string_view> switches(words.begin(), words.end());
  // A mistyped option stops here: a script must not find a window it did not ask for.
  if (const std::string typo = app::UnknownLongOption(switches); !typo.empty()) {
    std::fprintf(stderr, "plotix: unknown option %s\n%s", typo.c_str(), app::kBatchUsage);
    return app::kBatchExitUsage;
  }
  for (const std::string& line : app::UnknownWordWarnings(switches))
    std::fprintf(stderr, "%s\n", line.c_str());
  // Settings an earlier version kept with the data move to where settings belong, once.
  if (const std::string moved = platform::MoveOldSettings(); !moved.empty())
    std::fprintf(stderr, "plotix: %s\n", moved.c_str());
  if (load.empty()) app::RunProgram(argc, argv);
  app::Network& network = app::CurrentNetwork();
  if (!app::ReadNetworkFile(load, network, error)) {
    std::fprintf(stderr, "plotix: %s\n", error.c_str());
    return app::kBatchExitRefused;
  }
  // A network of which no work can be computed is refused as a bad file is; the computation
  // is made again when the program has started.
  {
    app::Network trial;
    trial.TakeWorks(std::move(network));
    app::ComputeSchedule(trial);
    const std::string name = load == "-" ? "standard input" : load;
    if (const std::string nothing = app::NothingComputedError(name, trial); !nothing.empty()) {
      for (const std::string& w : app::LeftOutWarnings(name, trial))
        std::fprintf(stderr, "plotix: %s\n", w.c_str());
      std::fprintf(stderr, "plotix: %s\n", nothing.c_str());
      return app::kBatchExitRefused;
    }
    network.TakeWorks(std::move(trial));
  }
  app::NetworkSource = app::FileNamePart(load);
  std::vector<char*> rest{argv[0]};
  for (std::string& w : words)
    rest.push_back(w.data());
  rest.push_back(nullptr);
  app::RunProgram(static_cast<int>(rest.size()) - 1, rest.data(), true);
}
