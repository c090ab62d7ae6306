// The help file's home: one block of the memory manager, tagged "HELP". The block stays
// swappable; the reader fetches its address afresh after every allocation it makes.
#include <cstring>

#include "help/private/HelpBlock.h"
#include "memory/VMM.h"

namespace help::detail {
namespace {
constexpr std::uint32_t kHelpTag = 'H' | 'E' << 8 | 'L' << 16 | 'P' << 24;
}  // namespace

VMMHandle NewHelpBlock(const void* bytes, std::uint32_t size) {
  if (size == 0 || size > memory::kMaxBlockSize) return 0;
  VMMHandle h = 0;
  memory::NewBlock(h, static_cast<std::uint16_t>(size), kHelpTag);
  if (h == 0) return 0;
  void* p = nullptr;
  memory::BlockPtr(h, p);
  if (p == nullptr) {
    memory::DisposeBlock(h);
    return 0;
  }
  std::memcpy(p, bytes, size);
  return h;
}

HelpImage HelpBlockImage(VMMHandle h) {
  if (h == 0) return {nullptr, 0};
  VMMHandle probe = h;
  memory::VMMBlock* b = memory::FindBlock(probe);
  if (b == nullptr) return {nullptr, 0};
  std::uint32_t size = b->size;
  void* p = nullptr;
  memory::BlockPtr(h, p);
  return {static_cast<const std::uint8_t*>(p), p == nullptr ? 0 : size};
}

void DisposeHelpBlock(VMMHandle& h) {
  if (h != 0) memory::DisposeChain(h);
  h = 0;
}

}  // namespace help::detail
