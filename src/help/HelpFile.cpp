#include "help/HelpFile.h"

#include <cstring>
#include <vector>

#include "help/private/HelpBlock.h"
#include "platform/heap/Heap.h"
#include "text/TextOps.h"

namespace help {

HelpSettingsRec HelpSettings = {
    kHelpVersion, {'Z', 'U', 'L', ' ', 'H', 'e', 'l', 'p', '!'}, 0, 0, false, 0, 0,
};

std::uint8_t HelpGender = 4;

namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
// A topic that includes another one many times over, which includes another one many times
// over, grows without a cycle beyond anything that can be shown: at most this many lines
// are read for one topic, its inclusions counted.
constexpr std::int32_t kMaxTopicLines = 65535;
// A topic is not allowed to take the last of the heap: its lines stop while less than this
// much would stay free, and the window shows what there is.
constexpr std::uint32_t kKeepFree = 16384;

std::int32_t ReadLong(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The help file as the reader may use it: the block's address and the bytes that may be
// read there. The size given in the settings limits it further.
detail::HelpImage CurrentImage() {
  detail::HelpImage img = detail::HelpBlockImage(HelpSettings.file);
  if (img.data != nullptr && HelpSettings.size != 0 && HelpSettings.size < img.size)
    img.size = HelpSettings.size;
  return img;
}

std::int32_t TopicCount(const detail::HelpImage& img) {
  return ReadLong(img.data + kCountOffset);
}

TopicEntry EntryAt(const detail::HelpImage& img, std::int32_t index) {
  TopicEntry e;
  std::memcpy(&e, img.data + kHeaderSize + kEntrySize * static_cast<std::uint32_t>(index), kEntrySize);
  return e;
}

// What every lookup checks first: help enabled, block present, header valid. Sets img.
// A missing block answers 0 with img.data nil: the lookup then finds nothing.
int OpenImage(detail::HelpImage& img) {
  img = {nullptr, 0};
  if (!HelpSettings.enabled) return kHelpDisabled;
  img = CurrentImage();
  if (img.data == nullptr) return kHelpOk;
  return CheckHelpHeader(img.data, img.size);
}

// Index of the first entry matching the key, or -1. The header has been checked, so the
// whole index lies inside the image.
std::int32_t IndexOfNumber(const detail::HelpImage& img, std::int32_t number) {
  std::int32_t n = TopicCount(img);
  for (std::int32_t i = 0; i < n; ++i)
    if (EntryAt(img, i).number == number) return i;
  return -1;
}

std::int32_t IndexOfName(const detail::HelpImage& img, const ShortString& name) {
  ShortString key = text::UpStr(name);
  std::int32_t n = TopicCount(img);
  for (std::int32_t i = 0; i < n; ++i)
    if (text::UpStr(TopicName(EntryAt(img, i))) == key) return i;
  return -1;
}

// A topic being included: its index and the scan position in the text area.
struct Frame {
  std::int32_t index;
  std::int64_t pos;  // 1-based position of the next line's first character
  std::int64_t end;  // the topic stops here
};

Frame StartFrame(const detail::HelpImage& img, std::int32_t index) {
  TopicEntry e = EntryAt(img, index);
  std::int64_t text_len = img.size - (kHeaderSize + std::int64_t{kEntrySize} * TopicCount(img));
  std::int64_t start = e.start < 1 ? 1 : e.start;
  std::int64_t end = e.end > text_len + 1 ? text_len + 1 : e.end;
  return {index, start, end};
}

// The next CR LF-terminated line of the frame, advancing it; false when the topic is done
// (a trailing piece without CR LF is not a line).
bool NextLine(const detail::HelpImage& img, Frame& f, ShortString& line) {
  const std::uint8_t* text = img.data + kHeaderSize + std::int64_t{kEntrySize} * TopicCount(img);
  std::int64_t text_len = img.size - (text - img.data);
  for (std::int64_t p = f.pos; p < f.end; ++p) {
    if (text[p - 1] == kCR && p + 1 <= text_len && text[p] == kLF) {
      std::int64_t n = p - f.pos;
      line = ShortString::FromBytes(text + f.pos - 1,
                                    static_cast<std::size_t>(n > kHelpLineLength ? kHelpLineLength : n));
      f.pos = p + 2;
      return true;
    }
  }
  f.pos = f.end;
  return false;
}

}  // namespace

int CheckHelpHeader(const void* image, std::uint32_t size) {
  auto p = static_cast<const std::uint8_t*>(image);
  bool known = size != 0;
  if (known && size < kMarkOffset + 1) return kHelpBadMark;
  if (p[kMarkOffset] != kHelpMark) return kHelpBadMark;
  if (known && size < kSignatureOffset + kSignatureLength) return kHelpBadSignature;
  if (std::memcmp(p + kSignatureOffset, HelpSettings.signature, kSignatureLength) != 0)
    return kHelpBadSignature;
  if (known && size < kVersionOffset + 6) return kHelpOldVersion;
  Real version = Real::FromBytes({p[10], p[11], p[12], p[13], p[14], p[15]});
  if (version < kMinHelpVersion) return kHelpOldVersion;
  if (known && size < kCountOffset + 4) return kHelpShortFile;
  std::int64_t index_end = kHeaderSize + std::int64_t{kEntrySize} * ReadLong(p + kCountOffset);
  if (known && index_end > size) return kHelpShortFile;
  return kHelpOk;
}

ShortString TopicName(const TopicEntry& entry) {
  int n = entry.name[0] > kTopicNameLength ? kTopicNameLength : entry.name[0];
  return ShortString::FromBytes(entry.name + 1, static_cast<std::size_t>(n));
}

int FindTopic(const void* key, TopicEntry& entry, char mode) {
  detail::HelpImage img;
  int code = OpenImage(img);
  if (code != kHelpOk || img.data == nullptr) return code;
  if (mode != 'V' && mode != 'N') return kHelpBadMode;
  if (TopicCount(img) <= 0) return kHelpNotFound;
  std::int32_t i = mode == 'V' ? IndexOfNumber(img, *static_cast<const std::int32_t*>(key))
                               : IndexOfName(img, *static_cast<const ShortString*>(key));
  if (i < 0) return kHelpNotFound;
  entry = EntryAt(img, i);
  return kHelpOk;
}

int FindTopic(std::int32_t number, TopicEntry& entry) {
  return FindTopic(&number, entry, 'V');
}
int FindTopic(const ShortString& name, TopicEntry& entry) {
  return FindTopic(&name, entry, 'N');
}

int LoadTopic(std::int32_t key, util::LinkList*& lines) {
  if (!HelpSettings.enabled) return kHelpDisabled;
  if (lines == nullptr) util::ListNew(lines);
  detail::HelpImage img;
  int code = OpenImage(img);
  if (code != kHelpOk || img.data == nullptr) return code;
  if (TopicCount(img) <= 0) return kHelpNotFound;
  std::int32_t first = IndexOfNumber(img, key);
  if (first < 0) return kHelpNotFound;

  // Links are followed with a stack of the topics being included instead of recursion.
  // A link to a topic already on the stack would never end, nor would a nesting deeper
  // than there are topics: such a link line is left out and the rest is shown.
  std::vector<Frame> stack{StartFrame(img, first)};
  const std::size_t topic_count = static_cast<std::size_t>(TopicCount(img));
  for (std::int32_t budget = kMaxTopicLines; !stack.empty() && budget > 0;) {
    img = CurrentImage();  // appending lines may have moved the block
    if (img.data == nullptr) break;
    ShortString line;
    if (!NextLine(img, stack.back(), line)) {
      stack.pop_back();
      continue;
    }
    --budget;
    line = ChooseVariant(line);
    ShortString name;
    if (!FindLink(line, name)) {
      if (platform::MaxAvail() < kKeepFree + ShortString::kMaxLength) break;
      std::int32_t before = util::ListCount(lines);
      util::ListAddStr(lines, line);
      if (util::ListCount(lines) == before) break;
      continue;
    }
    // An unknown name leads to topic 0, as does a name whose topic is numbered 0.
    std::int32_t by_name = IndexOfName(img, name);
    std::int32_t target = IndexOfNumber(img, by_name < 0 ? 0 : EntryAt(img, by_name).number);
    if (target < 0) continue;
    bool open = false;
    for (const Frame& f : stack)
      open = open || f.index == target;
    if (open || stack.size() >= topic_count) continue;
    stack.push_back(StartFrame(img, target));
  }
  return kHelpOk;
}

ShortString ChooseVariant(const ShortString& text) {
  return ChooseVariant(text, HelpGender);
}

ShortString ChooseVariant(const ShortString& text, int form) {
  constexpr std::uint8_t kQuote = '`';
  constexpr std::uint8_t kSlash = '/';
  ShortString out;
  int len = text.Length();
  int i = 0;
  while (i < len) {
    if (text[i] != kQuote) {
      out.Append(text[i++]);
      continue;
    }
    int close = i + 1;
    while (close < len && text[close] != kQuote)
      ++close;
    if (close >= len) {  // an unpaired quote stays as written
      out.Append(text.Copy(i + 1, len - i));
      break;
    }
    int variant = 1;
    for (int k = i + 1; k < close; ++k) {
      if (text[k] == kSlash)
        ++variant;
      else if (variant == form)
        out.Append(text[k]);
    }
    i = close + 1;
  }
  return out;
}

bool FindLink(const ShortString& line, ShortString& name) {
  int open = line.Pos('{');
  if (open == 0) return false;
  int close = line.Copy(open + 1, ShortString::kMaxLength).Pos('}');
  if (close == 0) return false;
  ShortString inside = line.Copy(open + 1, close - 1);
  int colon = inside.Pos(':');
  if (colon != 0) inside = inside.Copy(colon + 1, ShortString::kMaxLength);
  name = text::TrimStr(inside).Copy(1, kTopicNameLength);
  return true;
}

}  // namespace help
