// Interim home of the help file: one block of the conventional heap, until the memory
// manager takes it over. Only this file changes then.
#include <cstring>

#include "help/private/HelpBlock.h"
#include "platform/heap/Heap.h"

namespace help::detail {
namespace {
std::uint8_t* block = nullptr;
std::uint32_t block_size = 0;
constexpr VMMHandle kHandle = 1;
}  // namespace

VMMHandle NewHelpBlock(const void* bytes, std::uint32_t size) {
  if (block != nullptr || size == 0 || size > 65520) return 0;
  block = static_cast<std::uint8_t*>(platform::GetMem(size));
  if (block == nullptr) return 0;
  std::memcpy(block, bytes, size);
  block_size = size;
  return kHandle;
}

HelpImage HelpBlockImage(VMMHandle h) {
  if (h != kHandle || block == nullptr) return {nullptr, 0};
  return {block, block_size};
}

void DisposeHelpBlock(VMMHandle& h) {
  if (h == kHandle && block != nullptr) {
    platform::FreeMem(block, block_size);
    block = nullptr;
    block_size = 0;
  }
  h = 0;
}

}  // namespace help::detail
