// A small program over keystroke recording: it starts the modules in the program's order and
// then either records a session or plays a recording back, reporting every key GetKey gives.
//
//   rec_probe record [--clicks]          records into plotix.dem in the temporary directory
//                                        until Esc; the file is written at exit
//   rec_probe play FILE [WORK_MS]        plays FILE (a Linux path) back; after every key the
//                                        program works WORK_MS milliseconds
//
// Output lines:
//   start R                  what StartDemo answered
//   key K at MS              a key from GetKey, at MS milliseconds of program time
//   playback end             the playback ran out of keys
//   done played N            playback is over (ran out or Alt-X)
// Key clicks are off unless --clicks is given.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Program.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "input/KeyMouse.h"
#include "input/Recording.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/clock/Clock.h"
#include "platform/console/Console.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/runtime/Runtime.h"
#include "util/FilesPaths.h"
#include "util/TextBufs.h"

namespace {

void Print(const char* format, long long a = 0, long long b = 0) {
  char line[120];
  std::snprintf(line, sizeof line, format, a, b);
  platform::ConsoleWriteLn(ShortString::FromBytes(line));
}

void ReportEnd() {
  Print("playback end");
}

long long Now() {
  return static_cast<long long>(platform::MsNow());
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own start-up, as far as this program needs it.
  app::StartModules(argc, argv, "keyboard");

  input::PlaybackEnd = ReportEnd;
  input::KeyClickOn = false;

  if (argc >= 2 && std::strcmp(argv[1], "record") == 0) {
    if (argc >= 3 && std::strcmp(argv[2], "--clicks") == 0) input::KeyClickOn = true;
    Print("start %lld", input::StartDemo(input::DemoFileName(), input::kDemoRecord));
    for (;;) {
      input::RunIdleProcs();
      if (!input::KeyReady()) continue;
      const KeyCode k = input::GetKey();
      Print("key %lld at %lld", k, Now());
      if (k == input::kKeyEsc) break;
    }
    platform::Halt(0);
  }
  if (argc >= 3 && std::strcmp(argv[1], "play") == 0) {
    const long work = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 0;
    Print("start %lld", input::StartDemo(platform::DosPathOf(argv[2]), input::kDemoPlay));
    long long played = 0;
    while (input::KeyMode == input::kKeysPlayback) {
      input::RunIdleProcs();
      if (!input::KeyReady()) continue;
      const KeyCode k = input::GetKey();
      ++played;
      Print("key %lld at %lld", k, Now());
      if (work > 0) platform::Delay(static_cast<unsigned>(work));
    }
    Print("done played %lld", played);
    platform::Halt(0);
  }
  std::fputs("usage: rec_probe record [--clicks] | rec_probe play FILE [WORK_MS]\n", stderr);
  platform::Halt(1);
}
