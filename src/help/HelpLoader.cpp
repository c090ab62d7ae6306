#include "help/HelpLoader.h"

#include <vector>

#include "errors/ExitChain.h"
#include "help/HelpFile.h"
#include "help/private/HelpBlock.h"
#include "platform/dos/Dos.h"
#include "util/FilesPaths.h"

namespace help {

int InstallHelpImage(const void* bytes, std::uint32_t size) {
  // Must come first, since NewHelpBlock refuses a second block; a failure further down therefore
  // leaves help disabled.
  DoneHelpFile();
  if (size == 0 || size > kMaxHelpFileSize) return kHelpTooLarge;
  int code = CheckHelpHeader(bytes, size);
  if (code != kHelpOk) return code;
  VMMHandle h = detail::NewHelpBlock(bytes, size);
  if (h == 0) return kHelpNoMemory;
  HelpSettings.file = h;
  HelpSettings.size = size;
  HelpSettings.enabled = true;
  return kHelpOk;
}

int LoadHelpFile(const ShortString& name) {
  DoneHelpFile();
  platform::FileVar f;
  if (util::OpenFile(f, 1, name, util::OF_READ) != ErrorCode::Ok) return kHelpNoFile;
  std::int64_t size = platform::FileSize(f);
  std::vector<std::uint8_t> bytes;
  int code = kHelpOk;
  if (platform::IOResult() != ErrorCode::Ok) {
    code = kHelpNoFile;
  } else if (size <= 0 || size > kMaxHelpFileSize) {
    code = kHelpTooLarge;
  } else {
    bytes.resize(static_cast<std::size_t>(size));
    platform::BlockRead(f, bytes.data(), static_cast<std::uint32_t>(size));
    if (platform::IOResult() != ErrorCode::Ok) code = kHelpNoFile;
  }
  util::CloseFile(f);
  platform::IOResult();
  if (code != kHelpOk) return code;
  return InstallHelpImage(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

ShortString HelpFileName() {
  return util::ChangeExt(platform::ParamStr(0), ".HLP");
}

void InitHelpFile() {
  LoadHelpFile(HelpFileName());
  errors::AddExitProc(DoneHelpFile);
}

void DoneHelpFile() {
  HelpSettings.enabled = false;
  detail::DisposeHelpBlock(HelpSettings.file);
  HelpSettings.size = 0;
}

}  // namespace help
