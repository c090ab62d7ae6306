/*
 * Swaps the installed help image for a new one, checking size and header before the bytes are
 * copied.
 */
#include "help/HelpLoader.h"

#include "help/HelpFile.h"
#include "help/private/HelpBlock.h"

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

void DoneHelpFile() {
  HelpSettings.enabled = false;
  detail::DisposeHelpBlock(HelpSettings.file);
  HelpSettings.size = 0;
}

}  // namespace help
