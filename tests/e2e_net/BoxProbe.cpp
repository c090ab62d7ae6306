// The boxes the network message tests expect, drawn the way the program draws them: the
// program's own start and set-up, then one box with a text the test gives.
//
//   net_box_probe ask|error|input TITLE TEXT
//
// Writes the screen before the box as before.png in the current directory, then shows the
// box (AskBox with default 1, ErrorBox, or InputText with TEXT as its prompt) under the input
// script; the script takes the picture of it and closes it.
#include <cstdio>
#include <string>

#include "app/Program.h"
#include "dialogs/MsgBox.h"
#include "platform/heap/Heap.h"
#include "platform/png/Png.h"
#include "platform/runtime/Runtime.h"
#include "platform/types/ShortString.h"
#include "platform/video/Video.h"
#include "services/ValueDialogs.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: net_box_probe ask|error|input TITLE TEXT\n");
    return 1;
  }
  platform::InitHeap();
  char* program_only[] = {argv[0], nullptr};
  app::StartModules(1, program_only);
  app::SetupApplication();
  std::string error;
  if (!platform::WriteScreenshot("before.png", platform::Video(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string kind = argv[1];
  const ShortString title(argv[2]);
  const ShortString text(argv[3]);
  if (kind == "ask") {
    dialogs::AskBox(title, text, 1);
  } else if (kind == "input") {
    bool cancel = false;
    services::InputText(title, text, "", "", cancel);
  } else {
    dialogs::ErrorBox(title, text);
  }
  platform::Halt(0);
}
