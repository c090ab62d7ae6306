// Fuzz target of the help file reader: any bytes as a help file, then every lookup the
// help window makes on it. The first byte steers: bit 0 puts a valid header in front of
// the rest (so that the index and the text get explored), bits 1-2 choose the word form,
// bit 3 gives the reader a smaller size than the block holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "errors/Errors.h"
#include "errors/ExitChain.h"

#include "help/HelpFile.h"
#include "help/HelpLoader.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/heap/Heap.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    // The modules under the reader, as the program starts them; swap files go to a
    // directory of the run's own.
    static char temp[] = "/tmp/plotix-fuzz-XXXXXX";
    if (mkdtemp(temp) != nullptr) {
      setenv("TEMP", temp, 1);
      std::atexit([] { std::filesystem::remove_all(temp); });
    }
    platform::InitHeap();
    util::InitFilesPaths();
    errors::InitExitChain();
    errors::ErrorLogOn = false;
    memory::XmsInit();
    memory::HaltOnMemError = false;
    memory::MsgOnMemError = false;
    memory::InitVMM();
    return true;
  }();
  (void)started;
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  std::string image(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((flags & 1) && image.size() >= help::kCountOffset) {
    image[0] = '$';
    std::memcpy(&image[help::kSignatureOffset], help::kHelpSignature, help::kSignatureLength);
    auto v = help::kHelpVersion.Bytes();
    std::memcpy(&image[help::kVersionOffset], v.data(), v.size());
  }
  help::HelpGender = static_cast<std::uint8_t>(1 + ((flags >> 1) & 3));

  if (!image.empty()) help::CheckHelpHeader(image.data(), static_cast<std::uint32_t>(image.size()));
  ShortString piece = ShortString::FromBytes(image.substr(0, 255));
  help::ChooseVariant(piece);
  ShortString name;
  help::FindLink(piece, name);

  if (help::InstallHelpImage(image.data(), static_cast<std::uint32_t>(image.size())) == help::kHelpOk) {
    if (flags & 8) help::HelpSettings.size = static_cast<std::uint32_t>(image.size() / 2 + 1);
    std::int32_t count;
    std::memcpy(&count, image.data() + help::kCountOffset, sizeof count);
    for (std::int32_t i = -1; i < count && i < 32; ++i) {
      std::int32_t number = 0;
      if (i >= 0)
        std::memcpy(&number, image.data() + help::kHeaderSize + help::kEntrySize * i, sizeof number);
      util::LinkList* lines = nullptr;
      help::LoadTopic(number, lines);
      util::ListFree(lines);
      help::TopicEntry e{};
      if (help::FindTopic(number, e) == help::kHelpOk) help::FindTopic(help::TopicName(e), e);
    }
  }
  help::DoneHelpFile();
  return 0;
}
