// libFuzzer target for the INI reader and writer: any file content, any section, key and
// value. Besides not crashing, a write must keep its promises:
//   - at most one line is replaced, or one line inserted, or a section of two or three lines
//     appended; no other line changes;
//   - a plain key written is read back with its value;
//   - writing the same plain key and value again changes nothing.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "services/IniStore.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "util/TextBufs.h"

namespace {

std::string g_host;  // the file on the disk
ShortString g_dos;   // its DOS name

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "INI invariant broken: %s\n", what);
    std::abort();
  }
}

std::vector<std::string> Lines() {
  util::LinkList* list = nullptr;
  util::ReadTextLines(g_dos, list, 0);
  std::vector<std::string> out;
  for (std::int32_t i = 1; i <= util::ListCount(list); ++i)
    out.push_back(util::ListGetStr(list, i).Bytes());
  util::ListFree(list);
  return out;
}

// Letters and digits only, not empty: such a name and value survive the trip unchanged.
bool Plain(const ShortString& s) {
  if (s.Empty()) return false;
  for (int i = 0; i < s.Length(); ++i) {
    std::uint8_t c = s[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// A text that ends a line (CR, LF) written into the file makes lines of its own: the caller's
// business, so those inputs are only run, not checked.
bool OneLine(const ShortString& s) {
  return s.Pos(13) == 0 && s.Pos(10) == 0 && s.Pos(26) == 0;
}

// after is before with at most one line replaced or inserted, or 2..3 lines appended.
bool OneChange(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::size_t b = before.size(), a = after.size();
  if (a < b || a > b + 3) return false;
  std::size_t head = 0;
  while (head < b && head < a && before[head] == after[head])
    ++head;
  std::size_t tail = 0;
  while (tail < b - head && tail < a - head && before[b - 1 - tail] == after[a - 1 - tail])
    ++tail;
  std::size_t changed_before = b - head - tail;
  if (a == b) return changed_before <= 1;
  if (a == b + 1) return changed_before == 0;
  return changed_before == 0 && tail == 0;  // a new section, at the end
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/plotix-inifuzz.XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  platform::SetProgramPath(std::string(tmpl) + "/PLOTIX");
  platform::ResetHeap(1 << 20);
  util::InitFilesPaths();
  util::InitTextBufs(nullptr);
  g_host = std::string(tmpl) + "/t.ini";
  g_dos = platform::DosPathOf(g_host);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  ShortString section = ShortString::FromBytes(in.ConsumeRandomLengthString(40));
  ShortString key = ShortString::FromBytes(in.ConsumeRandomLengthString(40));
  ShortString value = ShortString::FromBytes(in.ConsumeRandomLengthString(80));
  const int op = in.ConsumeIntegralInRange(0, 3);
  const bool buffered = in.ConsumeBool();
  const bool checked = OneLine(section) && OneLine(key) && OneLine(value);
  std::string content = in.ConsumeRemainingBytesAsString();
  {
    std::ofstream f(g_host, std::ios::binary | std::ios::trunc);
    f << content;
  }
  platform::IOResult();
  if (buffered) util::TextBufOpen(g_dos, util::OF_CREATE);

  std::vector<std::string> before = Lines();
  std::int16_t code = 0;
  switch (op) {
    case 0:
      services::IniReadStr(section, key, "default", g_dos, &code);
      services::IniReadInt(section, key, 5, g_dos, &code);
      Check(Lines() == before, "reading changed the file");
      break;
    case 1:
      code = services::IniWriteComment(section, value, g_dos);
      if (checked) Check(OneChange(before, Lines()), "a comment changed more than its line");
      break;
    default: {
      code = services::IniWriteStr(section, key, value, g_dos);
      if (code != 0 || !checked) break;
      std::vector<std::string> after = Lines();
      Check(OneChange(before, after), "a write changed more than its line");
      if (Plain(section) && Plain(key) && Plain(value)) {
        Check(services::IniReadStr(section, key, "", g_dos) == value, "a written key reads back");
        Check(services::IniWriteStr(section, key, value, g_dos) == 0 && Lines() == after,
              "writing the same again changes nothing");
      }
      break;
    }
  }
  if (buffered) util::TextBufClose(g_dos);
  return 0;
}
