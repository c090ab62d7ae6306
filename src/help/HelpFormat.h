#pragma once
// Layout of a help file, shared by the reader and the help compiler. All integers are
// little-endian.
//
//   0    1        "$"
//   1    9        signature "ZUL Help!"
//   10   6        version, a 6-byte real, at least 3.0
//   16   4        topic count N (signed)
//   20   236      reserved, not read
//   256  44 x N   index, one entry per topic
//   ...           text area: lines ending in CR LF
//
// Positions inside the text area are 1-based: a topic starts at the position of its first
// character and stops at its end position; a line belongs to it when its CR lies before
// the end.
#include <bit>
#include <cstdint>

#include "platform/types/Real.h"

namespace help {

static_assert(std::endian::native == std::endian::little, "the help file is read in place");

inline constexpr std::uint8_t kHelpMark = '$';
inline constexpr char kHelpSignature[9] = {'Z', 'U', 'L', ' ', 'H', 'e', 'l', 'p', '!'};
inline constexpr int kSignatureLength = 9;

inline constexpr std::uint32_t kMarkOffset = 0;
inline constexpr std::uint32_t kSignatureOffset = 1;
inline constexpr std::uint32_t kVersionOffset = 10;
inline constexpr std::uint32_t kCountOffset = 16;
inline constexpr std::uint32_t kHeaderSize = 256;  // the index starts here
inline constexpr std::uint32_t kEntrySize = 44;

// Oldest file version this reader understands, and the version of the files we write.
inline constexpr Real kMinHelpVersion = Real::FromBytes({0x82, 0x00, 0x00, 0x00, 0x00, 0x40});  // 3.0
inline constexpr Real kHelpVersion = Real::FromBytes({0x82, 0x66, 0x66, 0x66, 0x66, 0x46});     // 3.1

// Longest topic name, the key of links.
inline constexpr int kTopicNameLength = 31;
// Longest line: a line is shown as one ShortString.
inline constexpr int kHelpLineLength = 255;
// The whole file is held in one memory block, which holds at most this much.
inline constexpr std::uint32_t kMaxHelpFileSize = 65520;

// One entry of the index, as stored.
struct TopicEntry {
  std::int32_t number;    // the key of HelpContext, zones and menu items
  std::int32_t start;     // 1-based position of the first character in the text area
  std::int32_t end;       // position where the topic stops
  std::uint8_t name[32];  // length byte and up to 31 characters: the key of links
};
static_assert(sizeof(TopicEntry) == kEntrySize, "an index entry is 44 bytes");

}  // namespace help
