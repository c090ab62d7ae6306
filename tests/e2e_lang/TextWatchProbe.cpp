// The program with a watch on the text it draws: every text handed to the graphics library's
// text output is written to standard error as "drawn: TEXT" (UTF-8) before it is drawn. The
// program's own path is the real program's, so that it finds the same help and font files.
// Run headless by the language tests, with the words of the real program:
//
//   text_watch_probe [--load FILE] [switches]
#include <cstdio>
#include <string>
#include <vector>

#include "app/Batch.h"
#include "app/Commands.h"
#include "app/Network.h"
#include "app/Program.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "platform/lang/Lang.h"

namespace {

void Watch(const ShortString& text) {
  std::fprintf(stderr, "drawn: %s\n", text.ToUtf8().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetProgramPath(PLOTIX_BINARY);
  lang::Use(lang::Choose(argc, argv));
  platform::TextWatch = Watch;
  platform::InitHeap();
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string load, error;
  if (!app::TakeLoadSwitch(words, load, error) || load.empty()) app::RunProgram(argc, argv);
  if (!app::ReadNetworkFile(load, app::CurrentNetwork(), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::vector<char*> rest{argv[0]};
  for (std::string& w : words)
    rest.push_back(w.data());
  rest.push_back(nullptr);
  app::RunProgram(static_cast<int>(rest.size()) - 1, rest.data(), true);
}
