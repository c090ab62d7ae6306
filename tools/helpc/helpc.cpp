// helpc: the help compiler. Turns a readable UTF-8 help source into a help file.
//
//   helpc SOURCE OUTPUT [--fit METRICS]
//
// With --fit, every text line is measured, in each of its word forms, against the help
// window: METRICS holds the pixels a line of the window shows ("room N") and the width of
// each character in the help font ("char C W"), as help_metrics measures them. A line wider
// than that would need the horizontal scroll bar to be read: it is reported as a warning
// naming its line, and the file is written all the same.
//
// The source, line by line:
//   @topic NUMBER NAME   starts a topic: a signed 32-bit number (the key of menu items and
//                        zones) and a name of at most 31 characters (the key of links)
//   @# text              a comment
//   @@text               a text line beginning with "@text"
//   anything else        a text line of the current topic, at most 255 characters
// In a text line, `a/b/c/d` is a group of word forms (up to four, chosen by the reader's
// grammatical form), and a line that holds only {NAME} or {label:NAME} is replaced by the
// lines of the topic NAME (names compare upper-cased). Blank lines at the end of a topic
// are dropped.
//
// A bad source is refused with a message naming its line, and nothing is written: a
// duplicate topic number or name, a link to a missing name, a line over 255 characters, a
// link cycle, a character outside code page 866, text beside a link, an unpaired "`".
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "help/HelpFile.h"
#include "help/HelpFormat.h"
#include "platform/types/Cp866.h"
#include "platform/types/ShortString.h"
#include "text/TextOps.h"

namespace {

struct Line {
  int source_line;
  std::string text;  // CP866
};

struct Link {
  int source_line;
  std::string name;  // upper-cased CP866
};

struct Topic {
  int source_line;
  std::int32_t number;
  std::string name;  // CP866 as written
  std::vector<Line> lines;
  std::vector<Link> links;
};

class Compiler {
 public:
  explicit Compiler(std::string source_name) : source_(std::move(source_name)) {}

  bool Parse(const std::string& bytes);
  bool CheckLinks();
  // Warnings for the lines wider than room pixels; widths[c] is the width of character c.
  int CheckWidths(int room, const std::vector<int>& widths) const;
  std::string Build() const;
  void Error(int line, const std::string& message) {
    std::cerr << source_ << ":" << line << ": " << message << "\n";
    ++errors_;
  }
  int errors() const { return errors_; }

 private:
  void ParseHeader(int line_no, const std::string& text);
  void ParseTextLine(int line_no, std::string text);
  bool ToCp866(int line_no, const std::string& utf8, std::string& out);
  bool FindCycle(std::size_t t, std::vector<int>& state, std::vector<std::size_t>& path);

  std::string source_;
  int errors_ = 0;
  std::vector<Topic> topics_;
  std::map<std::int32_t, int> numbers_;       // number -> line of its topic
  std::map<std::string, std::size_t> names_;  // upper-cased name -> topic index
};

std::string Upper(const std::string& cp866) {
  return std::string(text::UpStr(ShortString::FromBytes(cp866)).View());
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string Utf8(const std::string& cp866) {
  return cp866::ToUtf8(cp866);
}

bool Compiler::ToCp866(int line_no, const std::string& utf8, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = cp866::DecodeUtf8(utf8, i);
    if (c == 0xFFFD) {
      Error(line_no, "the line is not valid UTF-8");
      return false;
    }
    if (c == '\t') {
      Error(line_no, "a tab character; write spaces instead");
      return false;
    }
    if (c < 0x20 || c == 0x7F) {
      Error(line_no, "a control character in the line");
      return false;
    }
    std::uint8_t b = cp866::FromUnicode(c);
    if (b == '?' && c != '?') {
      char buf[64];
      std::snprintf(buf, sizeof buf, "the character U+%04X is not in code page 866",
                    static_cast<unsigned>(c));
      Error(line_no, buf);
      return false;
    }
    out.push_back(static_cast<char>(b));
  }
  return true;
}

bool Compiler::Parse(const std::string& bytes) {
  std::string all = bytes;
  if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);
  std::istringstream in(all);
  std::string raw;
  int line_no = 0;
  while (std::getline(in, raw)) {
    ++line_no;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.compare(0, 2, "@#") == 0) continue;
    if (raw.compare(0, 2, "@@") == 0) {
      ParseTextLine(line_no, raw.substr(1));
      continue;
    }
    if (!raw.empty() && raw[0] == '@') {
      ParseHeader(line_no, raw);
      continue;
    }
    ParseTextLine(line_no, raw);
  }
  if (topics_.empty() && errors_ == 0) Error(line_no, "the source holds no topic");
  for (Topic& t : topics_)
    while (!t.lines.empty() && t.lines.back().text.empty())
      t.lines.pop_back();
  return errors_ == 0;
}

void Compiler::ParseHeader(int line_no, const std::string& raw) {
  static const std::string kTopic = "@topic";
  if (raw.compare(0, kTopic.size(), kTopic) != 0 ||
      (raw.size() > kTopic.size() && raw[kTopic.size()] != ' ')) {
    Error(line_no, "unknown directive; a topic starts with \"@topic NUMBER NAME\"");
    return;
  }
  std::string rest;
  if (!ToCp866(line_no, raw.substr(kTopic.size()), rest)) return;
  rest = Trim(rest);
  std::size_t i = 0;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) negative = rest[i++] == '-';
  std::size_t digits = i;
  std::int64_t number = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
    number = number * 10 + (rest[i++] - '0');
    if (number > std::int64_t{1} << 32) number = std::int64_t{1} << 32;  // far out of range already
  }
  if (i == digits || (i < rest.size() && rest[i] != ' ')) {
    Error(line_no, "a topic needs a number and a name: \"@topic NUMBER NAME\"");
    return;
  }
  if (negative) number = -number;
  if (number < INT32_MIN || number > INT32_MAX) {
    Error(line_no, "the topic number does not fit in 32 bits");
    return;
  }
  std::string name = Trim(rest.substr(i));
  if (name.empty()) {
    Error(line_no, "the topic has no name");
    return;
  }
  if (name.size() > static_cast<std::size_t>(help::kTopicNameLength)) {
    Error(line_no, "the topic name \"" + Utf8(name) + "\" is longer than 31 characters");
    return;
  }
  auto n = static_cast<std::int32_t>(number);
  if (auto it = numbers_.find(n); it != numbers_.end()) {
    Error(line_no, "duplicate topic number " + std::to_string(n) + " (first at line " +
                       std::to_string(it->second) + ")");
    return;
  }
  std::string key = Upper(name);
  if (auto it = names_.find(key); it != names_.end()) {
    Error(line_no, "duplicate topic name \"" + Utf8(name) + "\" (first at line " +
                       std::to_string(topics_[it->second].source_line) + ")");
    return;
  }
  numbers_[n] = line_no;
  names_[key] = topics_.size();
  topics_.push_back({line_no, n, name, {}, {}});
}

void Compiler::ParseTextLine(int line_no, std::string raw) {
  while (!raw.empty() && raw.back() == ' ')
    raw.pop_back();
  if (topics_.empty()) {
    if (!raw.empty()) Error(line_no, "text before the first \"@topic\"");
    return;
  }
  std::string line;
  if (!ToCp866(line_no, raw, line)) return;
  if (line.size() > static_cast<std::size_t>(help::kHelpLineLength)) {
    Error(line_no, "the line is " + std::to_string(line.size()) + " characters long; at most 255 fit");
    return;
  }
  std::size_t quotes = 0;
  for (char c : line)
    quotes += c == '`';
  if (quotes % 2 != 0) {
    Error(line_no, "an unpaired \"`\": a group of word forms is written `a/b/c/d`");
    return;
  }
  for (std::size_t q = line.find('`'); q != std::string::npos;) {
    std::size_t close = line.find('`', q + 1);  // there is one: the quotes pair up
    std::size_t slashes = 0;
    for (std::size_t k = q + 1; k < close; ++k)
      slashes += line[k] == '/';
    if (slashes > 3) {
      Error(line_no, "a group of word forms has more than four variants");
      return;
    }
    q = line.find('`', close + 1);
  }
  std::size_t open = line.find('{');
  std::size_t close = line.find('}');
  if (open == std::string::npos && close == std::string::npos) {
    topics_.back().lines.push_back({line_no, line});
    return;
  }
  if (open == std::string::npos || close < open) {
    Error(line_no, "a \"}\" without \"{\"");
    return;
  }
  if (close == std::string::npos) {
    Error(line_no, "a \"{\" without \"}\"");
    return;
  }
  if (line.find_first_of("{}", open + 1) != close ||
      line.find_first_of("{}", close + 1) != std::string::npos) {
    Error(line_no, "more than one link on a line");
    return;
  }
  if (!Trim(line.substr(0, open)).empty() || !Trim(line.substr(close + 1)).empty()) {
    Error(line_no, "text beside a link; a link line is replaced by the linked topic, so write it alone");
    return;
  }
  if (quotes != 0) {
    Error(line_no, "a group of word forms on a link line");
    return;
  }
  std::string inside = line.substr(open + 1, close - open - 1);
  if (std::size_t colon = inside.find(':'); colon != std::string::npos) inside = inside.substr(colon + 1);
  std::string name = Trim(inside);
  if (name.empty()) {
    Error(line_no, "a link without a topic name");
    return;
  }
  if (name.size() > static_cast<std::size_t>(help::kTopicNameLength)) {
    Error(line_no, "the link name \"" + Utf8(name) + "\" is longer than 31 characters");
    return;
  }
  topics_.back().lines.push_back({line_no, line});
  topics_.back().links.push_back({line_no, Upper(name)});
}

// Depth-first search; state 0 unvisited, 1 on the path, 2 done.
bool Compiler::FindCycle(std::size_t t, std::vector<int>& state, std::vector<std::size_t>& path) {
  state[t] = 1;
  path.push_back(t);
  for (const Link& link : topics_[t].links) {
    std::size_t u = names_.at(link.name);
    if (state[u] == 1) {
      std::string chain;
      bool on = false;
      for (std::size_t p : path) {
        on = on || p == u;
        if (on) chain += Utf8(topics_[p].name) + " -> ";
      }
      chain += Utf8(topics_[u].name);
      Error(link.source_line, "the link to \"" + Utf8(topics_[u].name) + "\" closes a cycle: " + chain);
      return true;
    }
    if (state[u] == 0 && FindCycle(u, state, path)) return true;
  }
  path.pop_back();
  state[t] = 2;
  return false;
}

bool Compiler::CheckLinks() {
  for (const Topic& t : topics_)
    for (const Link& link : t.links)
      if (names_.find(link.name) == names_.end())
        Error(link.source_line, "a link to the missing topic \"" + Utf8(link.name) + "\"");
  if (errors_ != 0) return false;
  std::vector<int> state(topics_.size(), 0);
  std::vector<std::size_t> path;
  for (std::size_t t = 0; t < topics_.size(); ++t)
    if (state[t] == 0 && FindCycle(t, state, path)) return false;
  return true;
}

int Compiler::CheckWidths(int room, const std::vector<int>& widths) const {
  int warnings = 0;
  for (const Topic& t : topics_)
    for (const Line& l : t.lines) {
      if (l.text.find('{') != std::string::npos) continue;  // replaced by the linked topic
      int widest = 0, form_of_widest = 1;
      for (int form = 1; form <= 4; ++form) {
        const ShortString shown = help::ChooseVariant(ShortString::FromBytes(l.text), form);
        int w = 0;
        for (int i = 0; i < shown.Length(); ++i)
          w += widths[shown[i]];
        if (w > widest) {
          widest = w;
          form_of_widest = form;
        }
      }
      if (widest <= room) continue;
      std::cerr << source_ << ":" << l.source_line << ": warning: the line is " << widest
                << " pixels wide in the help window's font";
      if (l.text.find('`') != std::string::npos) std::cerr << " (word form " << form_of_widest << ")";
      std::cerr << "; " << room << " fit\n";
      ++warnings;
    }
  return warnings;
}

// Reads what help_metrics wrote. False, with a message, when the file is not of that form.
bool ReadMetrics(const std::string& path, int& room, std::vector<int>& widths) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": cannot be read\n";
    return false;
  }
  room = -1;
  widths.assign(256, -1);
  std::string word;
  while (in >> word) {
    if (word == "room") {
      in >> room;
    } else if (word == "char") {
      int c = -1, w = -1;
      in >> c >> w;
      if (c < 0 || c > 255 || w < 0) break;
      widths[static_cast<std::size_t>(c)] = w;
    } else {
      break;
    }
  }
  for (int w : widths)
    if (w < 0) room = -1;
  if (room <= 0) {
    std::cerr << path << ": not a list of the help window's room and character widths\n";
    return false;
  }
  return true;
}

void PutLong(std::string& out, std::size_t at, std::int32_t v) {
  std::memcpy(&out[at], &v, sizeof v);
}

std::string Compiler::Build() const {
  std::string text;
  std::vector<help::TopicEntry> index;
  for (const Topic& t : topics_) {
    help::TopicEntry e{};
    e.number = t.number;
    e.start = static_cast<std::int32_t>(text.size() + 1);
    for (const Line& l : t.lines)
      text += l.text + "\r\n";
    e.end = static_cast<std::int32_t>(text.size() + 1);
    e.name[0] = static_cast<std::uint8_t>(t.name.size());
    std::memcpy(e.name + 1, t.name.data(), t.name.size());
    index.push_back(e);
  }
  std::string out(help::kHeaderSize, '\0');
  out[help::kMarkOffset] = static_cast<char>(help::kHelpMark);
  std::memcpy(&out[help::kSignatureOffset], help::kHelpSignature, help::kSignatureLength);
  auto version = help::kHelpVersion.Bytes();
  std::memcpy(&out[help::kVersionOffset], version.data(), version.size());
  PutLong(out, help::kCountOffset, static_cast<std::int32_t>(index.size()));
  for (const help::TopicEntry& e : index)
    out.append(reinterpret_cast<const char*>(&e), sizeof e);
  return out + text;
}

}  // namespace

int main(int argc, char** argv) {
  const bool fit = argc == 5 && std::strcmp(argv[3], "--fit") == 0;
  if (argc != 3 && !fit) {
    std::cerr << "usage: helpc SOURCE OUTPUT [--fit METRICS]\n";
    return 2;
  }
  int room = 0;
  std::vector<int> widths;
  if (fit && !ReadMetrics(argv[4], room, widths)) return 1;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  Compiler c(argv[1]);
  if (!c.Parse(buf.str()) || !c.CheckLinks()) return 1;
  if (fit) c.CheckWidths(room, widths);
  std::string image = c.Build();
  if (image.size() > help::kMaxHelpFileSize) {
    std::cerr << argv[1] << ": the help file would be " << image.size()
              << " bytes; it must fit in one memory block of " << help::kMaxHelpFileSize << "\n";
    return 1;
  }
  // Written beside the target and renamed, so that a failed run leaves no half file.
  std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out) {
      std::cerr << tmp << ": cannot be written\n";
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
