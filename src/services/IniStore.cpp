#include "services/IniStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "services/NetServices.h"
#include "services/private/WholeNumber.h"
#include "text/NumText.h"
#include "text/TextOps.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "util/TextBufs.h"

namespace services {

const BoolWordPair BoolWords[4] = {
    {"false", "true"},
    {"нет", "да"},
    {"No", "Yes"},
    {"0", "1"},
};
BoolWordStyle BoolStyle = BoolWordStyle::NoYes;

namespace {

enum class LineClass { kOther, kSection, kComment, kEntry };

// What one line of the file is, and its section name or key and value.
struct IniLine {
  LineClass cls = LineClass::kOther;
  ShortString trimmed;
  ShortString name;   // section name, or key
  ShortString value;  // value of an entry
  int eq = 0;         // position of the first "=" in trimmed
};

IniLine ClassifyLine(const ShortString& line) {
  IniLine l;
  l.trimmed = text::TrimStr(line);
  const ShortString& t = l.trimmed;
  if (t.Empty()) return l;
  if (t[0] == '[') {
    int close = t.Pos(']');
    if (close > 1) {
      l.cls = LineClass::kSection;
      l.name = t.Copy(2, close - 2);
      return l;
    }
  }
  if (t[0] == ';') {
    l.cls = LineClass::kComment;
    return l;
  }
  if (int eq = t.Pos('='); eq > 0) {
    l.cls = LineClass::kEntry;
    l.eq = eq;
    l.name = t.Copy(1, eq - 1);
    l.value = t.Copy(eq + 1, ShortString::kMaxLength);
  }
  return l;
}

// Where the first character after the leading blanks of a line is (0-based); the length when none.
int FirstNonBlank(const ShortString& line) {
  int i = 0;
  while (i < line.Length() && text::BlankSet.Contains(line[i]))
    ++i;
  return i;
}

// Whether a line can be a section header: only those are classified in a search for one.
bool MaySection(const ShortString& line) {
  const int i = FirstNonBlank(line);
  return i < line.Length() && line[i] == '[';
}

// Whether a line can be a section header, or the entry of the key of `length` characters (an
// entry's key ends at its first "="): the others are passed over without being classified.
bool MaySectionOrEntry(const ShortString& line, int length) {
  const int i = FirstNonBlank(line);
  if (i >= line.Length()) return false;
  return line[i] == '[' || (i + length < line.Length() && line[i + length] == '=');
}

// The lines of settings files read lately, kept outside the program's heap while each file
// stays as it was: a run reads one key at a time, and each read would load the whole file
// again. A file is known by its state (platform::FileState: the program replaces a file whole,
// so a new version is a new file), a file not there by its directory's; neither is kept before
// it is settled. Any write made through this store forgets them all.
struct ReadLines {
  ShortString name;
  std::string host;
  bool present = false;
  platform::FileState state;
  std::int16_t code = 0;
  std::vector<ShortString> lines;
};
std::vector<std::shared_ptr<const ReadLines>> read_lines;
constexpr std::size_t kFilesKept = 4;

std::string DirOf(const std::string& host) {
  const std::size_t k = host.rfind('/');
  return k == std::string::npos ? std::string(".") : k == 0 ? std::string("/") : host.substr(0, k);
}

// What a file's entry in the cache is checked against: the file, or its directory when the
// file is not there (false when neither can be looked at, or it is not settled).
bool StateOf(const std::string& host, bool& present, platform::FileState& state) {
  struct stat st;
  present = stat(host.c_str(), &st) == 0;
  if (present ? !S_ISREG(st.st_mode) : errno != ENOENT || stat(DirOf(host).c_str(), &st) != 0) return false;
  state = platform::FileState::Of(st);
  return state.Settled();
}

std::shared_ptr<const ReadLines> KeptLines(const ShortString& name, const std::string& host) {
  bool present = false;
  platform::FileState state;
  if (!StateOf(host, present, state)) return nullptr;
  for (const auto& kept : read_lines)
    if (kept->name == name && kept->host == host && kept->present == present && kept->state == state) return kept;
  return nullptr;
}

void KeepLines(const ShortString& name, const std::string& host, util::LinkList* lines, std::int16_t code) {
  auto kept = std::make_shared<ReadLines>();
  kept->name = name;
  kept->host = host;
  if (!StateOf(host, kept->present, kept->state)) return;
  kept->code = code;
  for (std::int32_t i = 1; i <= util::ListCount(lines); ++i)
    kept->lines.push_back(util::ListGetStr(lines, i));
  if (read_lines.size() >= kFilesKept) read_lines.erase(read_lines.begin());
  read_lines.push_back(std::move(kept));
}

void ForgetKeptLines() {
  read_lines.clear();
}

// The lines of a file for one operation: the registered buffer's own list, the lines kept
// from an earlier read of the file as it still is (a read only), or the file loaded into a
// temporary list that is freed at the end.
class IniLines {
 public:
  enum Use { kRead, kWrite };
  IniLines(const ShortString& file, Use use) : name_(file.Empty() ? ProgramIniName() : file) {
    if (util::FindTextBuf(name_, buf_)) {
      if (buf_->lines == nullptr) util::ListNew(buf_->lines);
      lines_ = buf_->lines;
      return;
    }
    buf_ = nullptr;
    // Short of memory a read goes the usual way, so that it reports so as it always has.
    const bool keep = use == kRead && platform::MemAvail() >= util::kTbMinHeap;
    const std::string host = keep ? platform::HostPath(name_) : std::string();
    if (keep && !host.empty()) {
      kept_ = KeptLines(name_, host);
      if (kept_) {
        load_code_ = kept_->code;
        return;
      }
    }
    load_code_ = static_cast<std::int16_t>(util::ReadTextLines(name_, lines_, 0));
    // A file read in part, the heap having run short, is not kept.
    const bool whole = load_code_ == 0 ? platform::MaxAvail() > util::kTbMinHeap
                                       : load_code_ == -CodeNumber(ErrorCode::FileNotFound);
    if (keep && !host.empty() && whole) KeepLines(name_, host, lines_, load_code_);
  }
  ~IniLines() {
    if (!buf_) util::ListFree(lines_);
  }
  IniLines(const IniLines&) = delete;
  IniLines& operator=(const IniLines&) = delete;

  util::LinkList* Lines() const { return lines_; }
  std::int32_t Count() const {
    return kept_ ? static_cast<std::int32_t>(kept_->lines.size()) : util::ListCount(lines_);
  }
  ShortString Get(std::int32_t pos) const {
    if (!kept_) return util::ListGetStr(lines_, pos);
    return pos >= 1 && pos <= Count() ? kept_->lines[static_cast<std::size_t>(pos - 1)] : ShortString();
  }
  std::int16_t LoadCode() const { return load_code_; }
  // Whether a write may replace the file: it was read, or it is not there yet. Any other
  // failure (memory too low, no access) would replace a file we could not read with one entry.
  bool Writable() const {
    return lines_ != nullptr && (load_code_ == 0 || load_code_ == -CodeNumber(ErrorCode::FileNotFound) ||
                                 load_code_ == -CodeNumber(ErrorCode::PathNotFound));
  }
  // The file changed: written back at once, or left to the buffer's owner.
  std::int16_t Save() {
    ForgetKeptLines();
    if (buf_) {
      buf_->dirty = true;
      return 0;
    }
    return static_cast<std::int16_t>(util::WriteTextLines(name_, lines_, "", util::OF_CREATE));
  }

 private:
  ShortString name_;
  util::TextBuf* buf_ = nullptr;
  util::LinkList* lines_ = nullptr;
  std::shared_ptr<const ReadLines> kept_;
  std::int16_t load_code_ = 0;
};

ShortString MatchName(const ShortString& s) {
  return text::UpStr(text::TrimStr(s));
}

// Position of the first header of section (upper-cased and trimmed), 0 when none.
std::int32_t FindSection(const IniLines& ini, const ShortString& wanted) {
  for (std::int32_t i = 1; i <= ini.Count(); ++i) {
    const ShortString line = ini.Get(i);
    if (!MaySection(line)) continue;
    IniLine l = ClassifyLine(line);
    if (l.cls == LineClass::kSection && text::UpStr(l.name) == wanted) return i;
  }
  return 0;
}

// The standard conversion of a whole signed 32-bit number: leading blanks, a sign, decimal
// digits or "$" and hexadecimal digits, nothing after them.
bool ValLongInt(const ShortString& s, std::int32_t& out) {
  WholeNumber v;
  if (!ScanWholeNumber(s, true, 2147483648ull, 0xFFFFFFFFull, v)) return false;
  if (v.hex) {
    // Hexadecimal digits are the 32 bits themselves: $FFFFFFFF is -1.
    const auto u = static_cast<std::uint32_t>(v.magnitude);
    out = static_cast<std::int32_t>(v.negative ? 0u - u : u);
    return true;
  }
  const auto magnitude = static_cast<std::int64_t>(v.magnitude);
  const std::int64_t value = v.negative ? -magnitude : magnitude;
  if (value > 2147483647ll) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

ShortString Digits(std::int32_t v) {
  return text::NumStr(Real(static_cast<double>(v)), 0);
}

}  // namespace

ShortString ProgramIniName() {
  return util::ChangeExt(platform::ParamStr(0), ".INI");
}

ShortString IniReadStr(const ShortString& section, const ShortString& key, const ShortString& def,
                       const ShortString& file, std::int16_t* code) {
  IniLines ini(file, IniLines::kRead);
  if (code) *code = ini.LoadCode();
  std::int32_t start = FindSection(ini, MatchName(section));
  if (start == 0) return def;
  const ShortString wanted = MatchName(key);
  for (std::int32_t i = start + 1; i <= ini.Count(); ++i) {
    const ShortString line = ini.Get(i);
    if (!MaySectionOrEntry(line, wanted.Length())) continue;
    IniLine l = ClassifyLine(line);
    if (l.cls == LineClass::kSection) break;
    if (l.cls == LineClass::kEntry && text::UpStr(l.name) == wanted) return l.value;
  }
  return def;
}

std::int32_t IniReadInt(const ShortString& section, const ShortString& key, std::int32_t def,
                        const ShortString& file, std::int16_t* code) {
  ShortString s = IniReadStr(section, key, Digits(def), file, code);
  std::int32_t v = 0;
  return ValLongInt(s, v) ? v : def;
}

std::int16_t IniWriteStr(const ShortString& section, const ShortString& key, const ShortString& value,
                         const ShortString& file) {
  IniLines ini(file, IniLines::kWrite);
  if (!ini.Writable()) return ini.LoadCode();
  const bool comment = key.Length() > 0 && key[0] == ';';
  const ShortString line = comment ? key + value : key + "=" + value;
  std::int32_t start = FindSection(ini, MatchName(section));
  if (start == 0) {
    if (ini.Count() > 0) util::ListAddStr(ini.Lines(), "");
    util::ListAddStr(ini.Lines(), "[" + section + "]");
    util::ListAddStr(ini.Lines(), key + "=" + value);
    return ini.Save();
  }
  const ShortString wanted = MatchName(key);
  const ShortString wanted_comment = text::UpStr(key + value);
  for (std::int32_t i = start + 1; i <= ini.Count(); ++i) {
    const ShortString here = ini.Get(i);
    // Comments are compared when one is written; otherwise only headers and the key's entry count.
    if (!comment && !MaySectionOrEntry(here, wanted.Length())) continue;
    IniLine l = ClassifyLine(here);
    switch (l.cls) {
      case LineClass::kComment:
        if (comment && text::UpStr(l.trimmed) == wanted_comment) return 0;  // already there
        break;
      case LineClass::kSection: {
        // Before the section's last line; but never above its own header, when the next
        // header follows it at once.
        std::int32_t at = i - 1 > start ? i - 1 : i;
        util::ListInsertStr(ini.Lines(), line, at);
        return ini.Save();
      }
      case LineClass::kEntry:
        if (!comment && text::UpStr(l.name) == wanted) {
          util::ListSetStr(ini.Lines(), i, l.trimmed.Copy(1, l.eq) + value);
          return ini.Save();
        }
        break;
      case LineClass::kOther:
        break;
    }
  }
  util::ListAddStr(ini.Lines(), line);
  return ini.Save();
}

ShortString BoolText(bool value) {
  const int style = static_cast<int>(BoolStyle);
  const BoolWordPair& words = BoolWords[(style >= 1 && style <= 4 ? style : 3) - 1];
  return value ? words.true_word : words.false_word;
}

std::int16_t IniWriteBool(const ShortString& section, const ShortString& key, bool value,
                          const ShortString& file) {
  return IniWriteStr(section, key, BoolText(value), file);
}

std::int16_t IniWriteInt(const ShortString& section, const ShortString& key, std::int32_t value,
                         const ShortString& file) {
  return IniWriteStr(section, key, Digits(value), file);
}

std::int16_t IniWriteReal(const ShortString& section, const ShortString& key, Real value,
                          const ShortString& file) {
  return IniWriteStr(section, key, text::RealStr(value, -18), file);
}

std::int16_t IniWriteComment(const ShortString& section, const ShortString& comment,
                             const ShortString& file) {
  return IniWriteStr(section, ";", comment, file);
}

std::int16_t IniCopyFile(const ShortString& source, const ShortString& destination) {
  util::LinkList* lines = nullptr;
  int code = util::ReadTextLines(source, lines, 0);
  ForgetKeptLines();
  if (code == 0) code = util::WriteTextLines(destination, lines, "", util::OF_CREATE | util::OF_MKDIR);
  util::ListFree(lines);
  return static_cast<std::int16_t>(code);
}

ShortString LocateIni(const ShortString& requested) {
  const ShortString own = ProgramIniName();
  // Without an INI file of the program's own no configuration file is named: the reads below
  // would each look for that file in vain.
  if (!util::FileExists(own)) return requested;
  // The n-th configuration file name the program's INI file gives (n = -1: the key with no
  // suffix), before its macros are expanded; empty when there is no such key.
  auto configured = [&](int n) {
    ShortString suffix = n < 0 ? ShortString() : Digits(n);
    ShortString name = IniReadStr("Пользователь", "Файл конфигурации"_s + suffix, "", own);
    if (name.Empty()) name = IniReadStr("User", "INI file"_s + suffix, "", own);
    return name;
  };
  auto expand = [](const ShortString& name, const ShortString& no_login) {
    return util::ExpandMotherDir(SubstLoginName(name, no_login));
  };
  for (int n = -1;; ++n) {
    ShortString name = configured(n);
    if (name.Empty()) break;
    name = expand(name, "INI");
    if (util::FileExists(name)) return name;
  }
  for (int n = -1;; ++n) {
    ShortString name = configured(n);
    if (name.Empty()) return requested;
    name = expand(name, requested);
    ShortString dir = util::ExtractDir(name);
    if (dir.Empty()) dir = util::CurrentDir();  // a bare name lands in the current directory
    if (!util::DirNotWritable(dir)) return name;
  }
}

}  // namespace services
