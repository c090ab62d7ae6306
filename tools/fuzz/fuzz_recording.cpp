// Fuzz target of the keystroke recording reader: any bytes as a demonstration file, played
// back to the end on the virtual clock; every key played is recorded again and the new file
// must hold exactly the keys and pauses that were loaded (a recorded pause is at most 63000,
// and 0 across midnight).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "input/KeyMouse.h"
#include "input/Recording.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/clock/Clock.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "util/FilesPaths.h"

namespace {
std::string Dir;
std::vector<KeyCode> Played;
void Keep(KeyCode k) {
  Played.push_back(k);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    static char temp[] = "/tmp/plotix-fuzz-XXXXXX";
    if (mkdtemp(temp) != nullptr) {
      setenv("TEMP", temp, 1);
      Dir = temp;
      std::atexit([] { std::filesystem::remove_all(temp); });
    }
    platform::InitHeap();
    platform::SetVirtualClock(true);  // pauses pass at once
    util::InitFilesPaths();
    errors::InitExitChain();
    errors::ErrorLogOn = false;
    memory::XmsInit();
    memory::HaltOnMemError = false;
    memory::MsgOnMemError = false;
    memory::InitVMM();
    input::InitRecording();
    input::KeyClickOn = false;
    return true;
  }();
  (void)started;
  const std::string in = Dir + "/in.dem", out = Dir + "/out.dem";
  std::FILE* f = std::fopen(in.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  Played.clear();
  input::KeyObserver = Keep;
  if (!input::StartDemo(platform::DosPathOf(in), input::kDemoPlay)) __builtin_trap();
  const std::size_t loaded = std::min<std::size_t>(size / 4, 16380);
  if (static_cast<std::size_t>(input::Demo.limit) != loaded) __builtin_trap();
  std::vector<KeyCode> keys;
  while (input::KeyReady())
    keys.push_back(input::GetKey());
  if (keys != Played || keys.size() != loaded || input::KeyMode != input::kKeysNormal) __builtin_trap();

  // Record the played keys with their pauses (cut at 63000) and read them back.
  if (!input::StartDemo(platform::DosPathOf(out), input::kDemoRecord)) __builtin_trap();
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < keys.size() && i < 9000; ++i) {
    // Whole steps of the clock (hundredths), so that the stored pause is exact.
    unsigned pause = data[4 * i + 2] | data[4 * i + 3] << 8;
    pause = std::min(pause, 63000u) / 10 * 10;
    const platform::DosTime before = platform::GetTime();
    platform::Delay(pause);
    const platform::DosTime after = platform::GetTime();
    // The virtual clock runs on through the days: a pause across midnight is kept as none.
    if (after.hour < before.hour) pause = 0;
    input::RecordKey(keys[i]);
    expected.insert(expected.end(), {data[4 * i], data[4 * i + 1], static_cast<std::uint8_t>(pause & 0xFF),
                                     static_cast<std::uint8_t>(pause >> 8)});
  }
  input::FinishDemo();
  std::ifstream back(out, std::ios::binary);
  std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
  if (written != expected) __builtin_trap();
  if (util::ListCount(memory::BlockList) != 0) __builtin_trap();
  return 0;
}
