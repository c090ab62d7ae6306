#pragma once
// Small value types that every module shares.
#include <cstdint>

// A key as the keyboard layer hands it out: 1..255 a CP866 character, the negative scan code
// for an extended key (F1 -59, Up -72, Alt-X -45), 0 for none.
using KeyCode = std::int16_t;

// Serial number of a window, never reused; 0 means none.
enum class WindowHandle : std::uint32_t { None = 0 };

// Handle of a memory-manager block; 0 means none.
using VMMHandle = std::uint32_t;

// One code space for every error of the system: ErrorCode (platform/runtime/ErrorCode.h).

// A rectangle in pixels, both edges included.
struct Rect {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  constexpr int Width() const { return x2 - x1 + 1; }
  constexpr int Height() const { return y2 - y1 + 1; }
  constexpr bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};
