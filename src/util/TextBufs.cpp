/*
 * Reads text files into lists of lines and writes them back, applying the transformations chosen
 * by the mode bits. A registry keeps whole files in memory: ReadTextLines and WriteTextLines look
 * there first and touch the disk only when the name is not registered or TB_DIRECT is set.
 * TextBufOpen registers a file, TextBufClose writes it back if changed and drops it, and
 * FlushTextBufs does the same for those still registered at exit. InitTextBufs has to run before
 * the first TextBufOpen.
 */
#include "util/TextBufs.h"

#include <string>
#include <string_view>

#include "platform/dos/WholeFile.h"
#include "platform/heap/Heap.h"
#include "platform/lang/Lang.h"
#include "text/ConWrite.h"
#include "text/NumText.h"
#include "text/TextOps.h"
#include "util/FilesPaths.h"

namespace util {

// Null before InitTextBufs and after StopTextBufs. ListCount then gives 0, so lookups find nothing
// and reads and writes go straight to the disk.
LinkList* TextBufs = nullptr;

namespace {

constexpr std::uint16_t kReadBufferSize = 10240;

// Whether bytes are well-formed UTF-8; a sequence cut by the end counts as well-formed.
bool WellFormedUtf8(const std::string& b, bool& beyond_ascii) {
  beyond_ascii = false;
  for (std::size_t i = 0; i < b.size();) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    beyond_ascii = true;
    // The lead byte gives the number of continuation bytes, -1 for a byte that cannot lead. For
    // 0xD0 0x9F n is 1, the second byte passes the 10xxxxxx test and i moves on by 2.
    const int n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (n < 0) return false;
    for (int k = 1; k <= n; ++k) {
      // DetectTextForm looks at a bounded start of the file, which may end inside a letter; that
      // must not turn a UTF-8 file into a CP866 one.
      if (i + static_cast<std::size_t>(k) >= b.size()) return true;
      if ((static_cast<unsigned char>(b[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
    }
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The flags applied to a line as it is read.
ShortString ReadTransform(ShortString s, std::uint32_t mode) {
  // Decoding comes first, so that the steps below work on single-byte characters. With both case
  // flags set, lower case wins because it runs last.
  if (mode & TB_UTF8_IN) s = ShortString::FromUtf8(s.View());
  if (mode & TB_UPPER) s = text::UpStr(s);
  if (mode & TB_LOWER) s = text::LoStr(s);
  if (mode & TB_TRIMRIGHT) s = text::TrimRight(s);
  if (mode & TB_TRIMLEFT) s = text::TrimLeft(s);
  if (mode & TB_TO1251) s = text::RecodeStr(s, text::kRecodeToWin);
  if (mode & TB_TO866) s = text::RecodeStr(s, text::kRecodeFromWin);
  return s;
}

// Removes a comment; true when the line is to be dropped.
bool StripComment(ShortString& s, std::uint32_t mode) {
  if (!(mode & TB_NOCOMMENT)) return false;
  // Pos counts from 1: in "abc;def" k is 4 and 3 characters stay. A line that was already empty
  // also counts as dropped, even without TB_SKIPEMPTY.
  if (int k = s.Pos(';'); k != 0) s.SetLength(k - 1);
  return s.Empty();
}

// Finishing a read or a write: an I/O error met on the way (a failed write must not read as
// success), else the close result, else the I/O error left by the close.
int Finish(platform::FileVar& f) {
  // The pending error has to be taken before CloseFile, which would otherwise return it at once
  // and leave the file open. It is reported only when closing gave no error of its own.
  const ErrorCode pending = platform::IOResult();
  int code = CodeNumber(CloseFile(f));
  if (code == 0) code = -CodeNumber(platform::IOResult());
  if (code == 0) code = -CodeNumber(pending);
  return code;
}

TextBuf* FindFromLast(const ShortString& upper, std::int32_t& pos) {
  // Searched from the end, so that of two buffers with one name the one registered last is found.
  // pos is its 1-based place, as ListDeleteFree needs it.
  for (std::int32_t i = ListCount(TextBufs); i >= 1; --i) {
    auto* b = static_cast<TextBuf*>(ListGet(TextBufs, i));
    if (b != nullptr && b->name == upper) {
      pos = i;
      return b;
    }
  }
  pos = 0;
  return nullptr;
}

// The bytes line s is written as, its line end included (the prefix, case, trimming,
// recoding and UTF-8 of the mode); false when the mode leaves the line out.
bool LineBytes(ShortString s, const ShortString& prefix, std::uint32_t mode, std::string& bytes) {
  if (mode & TB_UPPER) s = text::UpStr(s);
  if (mode & TB_LOWER) s = text::LoStr(s);
  if (mode & TB_TRIMRIGHT) s = text::TrimRight(s);
  if (mode & TB_TRIMLEFT) s = text::TrimLeft(s);
  // Added after trimming, so blanks in the prefix survive, but before recoding and comment
  // removal, which therefore act on the prefix too. With a prefix, an empty line is no longer
  // empty for TB_SKIPEMPTY.
  s = prefix + s;
  if (mode & TB_TO1251) s = text::RecodeStr(s, text::kRecodeToWin);
  if (mode & TB_TO866) s = text::RecodeStr(s, text::kRecodeFromWin);
  const bool drop = StripComment(s, mode);
  if (s.Empty() && (drop || (mode & TB_SKIPEMPTY))) return false;
  bytes = (mode & TB_UTF8_OUT) ? s.ToUtf8() : std::string(s.View());
  bytes += (mode & TB_LF) ? "\n" : "\r\n";
  return true;
}

}  // namespace

void InitTextBufs(void (*add_exit_proc)(void (*)())) {
  if (TextBufs == nullptr) ListNew(TextBufs);
  // Runs on each call, so a second call would keep the registry but add the exit procedure again.
  if (add_exit_proc != nullptr) add_exit_proc(FlushTextBufs);
}

void StopTextBufs() {
  // Only forgets the pointer: nothing is written or freed, so changed buffers must have been
  // flushed before.
  TextBufs = nullptr;
}

int ReadTextLines(const ShortString& name, LinkList*& lines, std::uint32_t mode) {
  // The caller gets a new list on each path, error returns included, and has to free it. A list
  // that lines held before is not freed here.
  ListNew(lines);
  if (name.Empty()) return kTbNoName;
  if (platform::MemAvail() < kTbMinHeap) return kTbLowMemory;
  platform::IOResult();
  TextBuf* buf = nullptr;
  // A registered file is answered with a copy, which the caller may change or free without
  // touching the buffer. The line flags of this call are not applied to it.
  if (!(mode & TB_DIRECT) && FindTextBuf(name, buf)) {
    ListFree(lines);
    ListCopy(buf->lines, lines);
    return 0;
  }
  platform::FileVar f;
  // OF_READ wins over OF_APPEND and OF_CREATE, so a mode meant for the later write can be passed
  // here unchanged.
  int code = -CodeNumber(OpenFile(f, kReadBufferSize, name, mode | OF_TEXT | OF_READ));
  if (code != 0) return code;
  bool first = true;
  while (!platform::TextEof(f)) {
    if (platform::MaxAvail() <= kTbMinHeap || platform::PendingIOResult() != ErrorCode::Ok) break;
    ShortString line;
    platform::ReadLine(f, line);
    // The mark is three bytes, so the text starts at character 4. It has to go before
    // ReadTransform decodes the line.
    if (first && (mode & TB_UTF8_IN) && line.View().substr(0, kBom.size()) == kBom) line = line.Copy(4, 255);
    first = false;
    line = ReadTransform(line, mode);
    // Trimming has already run, so blanks before a ";" stay: "a ;b" becomes "a ".
    if (StripComment(line, mode)) continue;
    if (line.Empty() && (mode & TB_SKIPEMPTY)) continue;
    ListAddStr(lines, line);
  }
  return Finish(f);
}

int WriteTextLines(const ShortString& name, LinkList* lines, const ShortString& prefix, std::uint32_t mode) {
  if (lines == nullptr) return kTbNoList;
  TextBuf* buf = nullptr;
  if (!(mode & TB_DIRECT) && FindTextBuf(name, buf)) {
    LinkList* copy = nullptr;
    // Copied before the old list is freed, so that passing the buffer's own list works too. The
    // prefix and mode of this call are not kept; the buffer's own apply when it is written.
    ListCopy(lines, copy);
    ListFree(buf->lines);
    buf->lines = copy;
    buf->dirty = true;
    return 0;
  }
  if (platform::MemAvail() < kTbMinHeap) return kTbLowMemory;
  platform::IOResult();
  std::uint32_t open_mode = mode;
  // A file replaced is written whole: a failure or a kill on the way leaves the old one.
  if (mode & OF_CREATE) open_mode |= OF_WHOLE;
  // OF_APPEND wins over the OF_CREATE added below, which then only serves a file that does not
  // exist yet.
  if (!(mode & OF_CREATE)) open_mode |= OF_APPEND;
  open_mode |= OF_TEXT | OF_MKDIR | OF_CREATE;
  platform::FileVar f;
  int code = -CodeNumber(OpenFile(f, 0, name, open_mode));
  if (code != 0) return code;
  std::int32_t count = ListCount(lines);
  if (mode & TB_BOM) platform::WriteText(f, ShortString::FromBytes(kBom));
  std::string bytes;
  for (std::int32_t i = 1; i <= count && platform::PendingIOResult() == ErrorCode::Ok; ++i) {
    if (!LineBytes(ListGetStr(lines, i), prefix, mode, bytes)) continue;
    // A CP866 line of 255 letters takes up to 765 bytes in UTF-8: written in pieces.
    for (std::size_t at = 0; at < bytes.size(); at += 255)
      platform::WriteText(f, ShortString::FromBytes(std::string_view(bytes).substr(at, 255)));
  }
  return Finish(f);
}

bool TextBufKeepIfSame(const ShortString& name, std::string_view on_disk) {
  TextBuf* b = nullptr;
  if (!FindTextBuf(name, b) || b->lines == nullptr) return false;
  // Builds the bytes with the buffer's own write mode and prefix, as the write at closing would,
  // and gives up once they outgrow on_disk.
  const std::uint32_t mode = b->write_mode | TB_DIRECT;
  std::string all = (mode & TB_BOM) ? std::string(kBom) : std::string();
  std::string bytes;
  for (std::int32_t i = 1; i <= ListCount(b->lines); ++i) {
    if (LineBytes(ListGetStr(b->lines, i), b->prefix, mode, bytes)) all += bytes;
    if (all.size() > on_disk.size()) return false;
  }
  if (all != on_disk) return false;
  b->dirty = false;
  // What a killed writer of the file left goes as it would with a write.
  platform::RemoveStaleTempsOf(b->path);
  return true;
}

bool FindTextBuf(const ShortString& name, TextBuf*& buf) {
  std::int32_t pos = 0;
  buf = FindFromLast(text::UpStr(name), pos);
  return buf != nullptr;
}

std::uint32_t DetectTextForm(const ShortString& name) {
  // The first 64 KB decide: enough for any settings file, and bounded for any other.
  constexpr std::uint32_t kLook = 64 * 1024;
  std::string bytes;
  if (!ReadFileStart(name, kLook, bytes)) return 0;
  const bool bom = bytes.compare(0, kBom.size(), kBom) == 0;
  bool beyond_ascii = false;
  // A mark decides alone. Without one, pure ASCII gives 0, since its bytes are the same in both
  // encodings.
  if (!bom && !(WellFormedUtf8(bytes, beyond_ascii) && beyond_ascii)) return 0;
  std::uint32_t form = TB_UTF8_OUT | (bom ? TB_BOM : 0u);
  if (bytes.find('\r') == std::string::npos && bytes.find('\n') != std::string::npos) form |= TB_LF;
  return form;
}

int TextBufOpen(const ShortString& name, std::uint32_t mode) {
  auto* b = platform::NewRec<TextBuf>();
  if (b == nullptr) return kTbNoList;
  b->name = text::UpStr(name);
  b->path = name;
  // TB_UTF8 is only a request to look at the file; the bits found replace it. Without OF_CREATE in
  // mode, the write at closing appends to the file instead of replacing it.
  std::uint32_t read_mode = mode & ~TB_UTF8, write_mode = mode & ~TB_UTF8;
  if (mode & TB_UTF8) {
    const std::uint32_t form = DetectTextForm(name);
    if (form & TB_UTF8_OUT) read_mode |= TB_UTF8_IN;
    write_mode |= form;
  }
  // Read before the buffer is registered, or the lookup would find this buffer itself. A failed
  // read still registers it, unchanged, so the caller has to close it in that case too.
  int code = ReadTextLines(b->path, b->lines, read_mode);
  b->prefix = ShortString();
  b->read_mode = read_mode;
  b->write_mode = write_mode;
  b->dirty = false;
  ListAdd(TextBufs, b, sizeof(TextBuf));
  return code;
}

int TextBufClose(const ShortString& name) {
  std::int32_t pos = 0;
  TextBuf* b = FindFromLast(text::UpStr(name), pos);
  if (b == nullptr) return kTbNotFound;
  int code = 0;
  // Without TB_DIRECT the write would find this same buffer and only replace its lines in memory.
  if (b->dirty) code = WriteTextLines(b->path, b->lines, b->prefix, b->write_mode | TB_DIRECT);
  // The registry owns the TextBuf record but not the list inside it, so the lines are freed
  // separately and first.
  ListFree(b->lines);
  ListDeleteFree(TextBufs, pos);
  return code;
}

void FlushTextBufs() {
  bool reported = false;
  for (std::int32_t i = ListCount(TextBufs); i >= 1; --i) {
    auto* b = static_cast<TextBuf*>(ListGet(TextBufs, i));
    if (b == nullptr) continue;
    if (b->dirty && b->lines != nullptr) {
      int e = WriteTextLines(b->path, b->lines, b->prefix, b->write_mode | TB_DIRECT);
      // A failed write is reported and the loop goes on, so one bad file does not keep the others
      // from being saved.
      if (e != 0) {
        if (!reported) text::ConWriteLn(ShortString());
        reported = true;
        text::ConWriteLn(lang::T("Ошибка #") + text::NumStr(Real(e), 1) + lang::T(" при сохранении ") +
                         lang::T("файла ") + b->name + "!");
      }
      b->dirty = false;
    }
    ListFree(b->lines);
  }
  ListFree(TextBufs);
}

}  // namespace util
