#pragma once
// Image records: saved rectangles of the screen, kept by the memory manager so that they can
// live in conventional memory, extended memory or a swap file.
//
// An image is a chain of memory-manager blocks tagged "Imge", each holding one platform image
// (16-bit width - 1, 16-bit height - 1, then the pixel planes) of a horizontal slice of the
// rectangle. The first block's handle names the image; the blocks' next links lead from slice
// to slice, top to bottom, all starting at the rectangle's left edge.
#include <cstdint>

#include "platform/types/Types.h"

namespace windows {

// The tag of image blocks: the bytes 'I', 'm', 'g', 'e'.
inline constexpr std::uint32_t kImageTag = 'I' | ('m' << 8) | ('g' << 16) | (std::uint32_t{'e'} << 24);
// Largest image block made when saving; the memory manager itself allows 65520 bytes.
inline constexpr std::uint16_t kMaxImageBlock = 63000;
// Heap left free while deciding how many rows fit in one slice.
inline constexpr std::uint32_t kSliceReserve = 4096;
// Heap that must remain after a block is made.
inline constexpr std::uint32_t kFinalMargin = 512;

// SaveImage(0, 0, ViewWidth, ViewHeight) of the current viewport.
void SaveViewImage(VMMHandle& handle);
// Saves the rectangle (viewport coordinates) as one block when it fits, else as slices;
// handle := the first block, 0 when nothing could be saved.
void SaveImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, VMMHandle& handle);
// How many rows from y1 down fit in one slice (0 when not even one row does). Moves the
// memory manager's blocks out of the heap first when it is short.
std::int16_t SliceRows(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// One block of the rectangle; handle 0 when the heap cannot hold it.
void SaveImageBlock(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, VMMHandle& handle);
// Draws the chain with the copy operation at the viewport's origin, each slice below the
// previous one.
void RestoreImage(VMMHandle handle);
// Draws one block at x, y with a platform put operation (0 copy).
void DrawImageBlock(std::int16_t x, std::int16_t y, VMMHandle handle, std::int16_t mode);
// The header words of a block's image (width - 1, height - 1); 0, 0 when it is missing.
void ImageExtent(VMMHandle handle, std::int16_t& width_1, std::int16_t& height_1);
// Frees every block of the chain; handle := 0.
void FreeImage(VMMHandle& handle);

}  // namespace windows
