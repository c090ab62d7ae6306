#pragma once
// The memory block that holds the help file, seen by the reader and the loader only.
#include <cstdint>

#include "platform/types/Types.h"

namespace help::detail {

struct HelpImage {
  const std::uint8_t* data;  // nil when the block is missing or cannot be brought in
  std::uint32_t size;        // bytes that may be read at data
};

// A new block of size bytes (1..65520) filled from bytes; 0 when it cannot be made.
VMMHandle NewHelpBlock(const void* bytes, std::uint32_t size);
// The block's current address; valid until the next heap allocation.
HelpImage HelpBlockImage(VMMHandle h);
// Releases the block; h := 0.
void DisposeHelpBlock(VMMHandle& h);

}  // namespace help::detail
