// Saving rectangles of the screen as chains of memory-manager blocks, and drawing them back.
#include "windows/Images.h"

#include <algorithm>
#include <utility>

#include "gfx/Draw.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"

namespace windows {

namespace {

// The platform's answers for an area it cannot hold as one image.
bool UsableSize(std::uint32_t size) {
  return size != 0 && size != 0xFFFF;
}

std::int64_t FreeHeap() {
  return std::int64_t{platform::MaxAvail()};
}

std::uint16_t RowsSize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int32_t rows) {
  return platform::ImageSize(x1, y1, x2, y1 + rows - 1);
}

}  // namespace

void SaveViewImage(VMMHandle& handle) {
  SaveImage(0, 0, gfx::ViewWidth(), gfx::ViewHeight(), handle);
}

void SaveImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, VMMHandle& handle) {
  x2 = static_cast<std::int16_t>(std::min<int>(x2, platform::GetMaxX()));
  x1 = std::max<std::int16_t>(x1, 0);
  const std::uint16_t size = platform::ImageSize(x1, y1, x2, y2);
  if (UsableSize(size) && FreeHeap() - memory::MinReserve > size && size < kMaxImageBlock) {
    SaveImageBlock(x1, y1, x2, y2, handle);
    return;
  }
  handle = 0;
  std::int16_t n = SliceRows(x1, y1, x2, y2);
  while (n > 0) {
    VMMHandle slice = 0;
    SaveImageBlock(x1, y1, x2, static_cast<std::int16_t>(y1 + n - 1), slice);
    if (slice == 0) {
      // A chain with a slice missing would draw the later slices in the wrong rows: the
      // image is not saved at all, and the window is cleared instead of restored.
      FreeImage(handle);
      return;
    }
    if (handle == 0)
      handle = slice;
    else
      memory::LinkBlock(handle, slice);
    y1 = static_cast<std::int16_t>(y1 + n);
    n = y2 < y1 ? 0 : SliceRows(x1, y1, x2, y2);
  }
  // Memory ran out before the last rows: the rows not saved would never come back, and a
  // handle would tell the window that its background is kept. Nothing is kept instead, so
  // that the window repaints what lies under it.
  if (y1 <= y2) FreeImage(handle);
}

std::int16_t SliceRows(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  std::int32_t n = y2 - y1 + 1;
  std::uint16_t size = RowsSize(x1, y1, x2, n);
  if (FreeHeap() - std::int64_t{kSliceReserve} < size) memory::UnloadAll();
  while (n > 0 &&
         !(UsableSize(size) && FreeHeap() - std::int64_t{kSliceReserve} >= size && size <= kMaxImageBlock)) {
    n = n * 19 / 20;
    // With no row left the size of the last row count tried is what is missing.
    if (n > 0) size = RowsSize(x1, y1, x2, n);
  }
  if (FreeHeap() - std::int64_t{kFinalMargin} < size)
    memory::ReportOutOfMemory(static_cast<std::uint32_t>(size + kFinalMargin - FreeHeap()));
  return static_cast<std::int16_t>(n);
}

void SaveImageBlock(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, VMMHandle& handle) {
  handle = 0;
  const std::uint16_t size = platform::ImageSize(x1, y1, x2, y2);
  if (!UsableSize(size)) return;
  if (FreeHeap() < std::int64_t{memory::MinReserve} + size) memory::UnloadAll();
  if (FreeHeap() < std::int64_t{size} + kFinalMargin) {
    memory::ReportOutOfMemory(static_cast<std::uint32_t>(size + kFinalMargin - FreeHeap()));
    return;
  }
  memory::NewBlock(handle, size, kImageTag);
  if (handle == 0) return;
  void* p = nullptr;
  memory::BlockPtr(handle, p);
  if (p == nullptr) {
    // A block the heap cannot take holds nothing worth drawing later.
    memory::DisposeBlock(handle);
    return;
  }
  {
    input::MouseHidden hidden;
    platform::GetImage(x1, y1, x2, y2, p);
  }
  if (platform::MaxAvail() < memory::ReservedMemory) memory::UnloadBlock(handle);
}

void RestoreImage(VMMHandle handle) {
  std::int16_t y = 0;
  VMMHandle block = handle;
  while (block != 0) {
    VMMHandle probe = block;
    if (memory::FindBlock(probe) == nullptr) {
      memory::VMMError = ErrorCode::VmmNil;
      return;
    }
    DrawImageBlock(0, y, block, platform::CopyPut);
    std::int16_t w1 = 0, h1 = 0;
    ImageExtent(block, w1, h1);
    y = static_cast<std::int16_t>(y + h1 + 1);
    probe = block;
    const memory::VMMBlock* d = memory::FindBlock(probe);
    if (d == nullptr) {
      memory::VMMError = ErrorCode::VmmNil;
      return;
    }
    block = d->next;
    if (block == handle) return;
  }
}

void DrawImageBlock(std::int16_t x, std::int16_t y, VMMHandle handle, std::int16_t mode) {
  if (handle == 0) return;
  memory::LoadBlock(handle);
  if (memory::VMMError != ErrorCode::Ok) return;
  void* p = nullptr;
  memory::BlockPtr(handle, p);
  if (p == nullptr) return;
  input::MouseHidden hidden;
  platform::PutImage(x, y, p, mode);
}

void ImageExtent(VMMHandle handle, std::int16_t& width_1, std::int16_t& height_1) {
  width_1 = height_1 = 0;
  if (handle == 0) return;
  VMMHandle probe = handle;
  if (memory::FindBlock(probe) == nullptr) return;
  void* p = nullptr;
  memory::BlockPtr(handle, p);
  if (p == nullptr) return;
  const auto* words = static_cast<const std::uint16_t*>(p);
  width_1 = static_cast<std::int16_t>(words[0]);
  height_1 = static_cast<std::int16_t>(words[1]);
}

void FreeImage(VMMHandle& handle) {
  // A handle of 0 names no chain; asking the memory manager would only overwrite the status
  // of its last real operation.
  if (handle != 0) memory::DisposeChain(handle);
  handle = 0;
}

}  // namespace windows
