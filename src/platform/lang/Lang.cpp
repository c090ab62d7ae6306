/*
 * Picks one language for the run and turns Russian source texts into it through the catalogue
 * compiled into the program. Choose and the From functions only return an answer; the language
 * changes when a caller passes one to Use, which sets the single variable both T overloads read.
 * In a Russian run T hands its text straight back; otherwise it asks English, which searches a
 * sorted table built on first use. A text without a translation comes back in Russian.
 */
#include "platform/lang/Lang.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/lang/Catalogue.h"

namespace lang {

namespace {

Language Chosen = Language::Russian;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters; the caller
// must know that four bytes are there.
std::uint32_t Word32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Both members point into the compiled catalogue and own nothing.
struct Entry {
  std::string_view russian;
  const char* english;
};

// The compiled catalogue (the GNU .mo layout, little-endian: magic, revision, count, the
// offsets of the table of originals and of translations; each table a length and an offset a
// string), read once into a table sorted by the Russian text.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> table;
    const unsigned char* mo = kEnglishCatalogue;
    const std::size_t size = kEnglishCatalogueSize;
    // The size is tested first, so the header words are read only when they exist. A catalogue
    // refused here gives an empty table, and every lookup then fails.
    if (size < 28 || Word32(mo) != 0x950412DEu) return table;
    const std::uint32_t count = Word32(mo + 8), originals = Word32(mo + 12), translations = Word32(mo + 16);
    // Testing at first keeps size - at from wrapping. The products passed in are 64-bit for the
    // same reason: a count of 0x20000000 times 8 would be 0 in 32 bits.
    auto fits = [size](std::uint64_t at, std::uint64_t n) { return at <= size && n <= size - at; };
    if (!fits(originals, std::uint64_t{count} * 8) || !fits(translations, std::uint64_t{count} * 8))
      return table;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t olen = Word32(mo + originals + 8 * k), ooff = Word32(mo + originals + 8 * k + 4);
      const std::uint32_t tlen = Word32(mo + translations + 8 * k),
                          toff = Word32(mo + translations + 8 * k + 4);
      // The extra byte is room for the closing NUL, needed because english is kept as a bare
      // pointer. The empty original is the catalogue's own header entry, not a text.
      if (!fits(ooff, std::uint64_t{olen} + 1) || !fits(toff, std::uint64_t{tlen} + 1) || olen == 0) continue;
      table.push_back({std::string_view(reinterpret_cast<const char*>(mo + ooff), olen),
                       reinterpret_cast<const char*>(mo + toff)});
    }
    // English searches with this same byte order; the two comparisons must stay alike.
    std::sort(table.begin(), table.end(),
              [](const Entry& a, const Entry& b) { return a.russian < b.russian; });
    return table;
  }();
  return entries;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The language part of a locale or LANGUAGE name: "en_US.UTF-8" -> "en".
std::string LanguagePart(std::string_view name) {
  const std::size_t end = name.find_first_of("_.@");
  return Lower(name.substr(0, end));
}

// A variable set to nothing counts as unset, so the next one in line is tried.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace

Language Current() {
  return Chosen;
}

void Use(Language language) {
  Chosen = language;
}

const char* English(std::string_view russian) {
  const std::vector<Entry>& table = Entries();
  auto it = std::lower_bound(table.begin(), table.end(), russian,
                             [](const Entry& e, std::string_view key) { return e.russian < key; });
  // lower_bound stops at the first key not less than the text, which may be a different one.
  if (it == table.end() || it->russian != russian) return nullptr;
  return it->english;
}

const char* T(const char* russian) {
  if (Chosen == Language::Russian || russian == nullptr || *russian == '\0') return russian;
  const char* english = English(russian);
  return english != nullptr ? english : russian;
}

ShortString T(const ShortString& russian) {
  if (Chosen == Language::Russian || russian.Empty()) return russian;
  const char* english = English(russian.ToUtf8());
  return english != nullptr ? ShortString(english) : russian;
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // With values "9" and "4", "%2 of %1, 100%%" gives "4 of 9, 100%". A number beyond the values
    // vanishes, a % before anything else stays, and inserted values are not scanned again.
    if (c == '%' && i + 1 < pattern.size()) {
      const char d = pattern[i + 1];
      if (d == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (d >= '1' && d <= '9') {
        const std::size_t n = static_cast<std::size_t>(d - '1');
        if (n < values.size()) out += *(values.begin() + n);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

Language FromEnvironment() {
  const char* locale = Env("LC_ALL");
  if (locale == nullptr) locale = Env("LC_MESSAGES");
  if (locale == nullptr) locale = Env("LANG");
  const std::string name = locale != nullptr ? locale : "C";
  const bool neutral = name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
  // LANGUAGE is a list of preferences; the first of ours in it decides. Russian counts as ours
  // too: it is the language of the texts themselves.
  if (const char* list = Env("LANGUAGE"); list != nullptr && !neutral) {
    std::string_view rest = list;
    // "de:en_GB:ru" skips de and answers English at en_GB; a list with neither language falls
    // through to the locale.
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string part = LanguagePart(rest.substr(0, colon));
      if (part == "en") return Language::English;
      if (part == "ru") return Language::Russian;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return !neutral && LanguagePart(name) == "en" ? Language::English : Language::Russian;
}

std::optional<Language> FromSwitch(std::string_view word) {
  const std::string w = Lower(word);
  if (w == "/en") return Language::English;
  if (w == "/ru") return Language::Russian;
  return std::nullopt;
}

std::optional<Language> FromSetting(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  // The carriage return is dropped too, as a line with CR LF ending leaves one behind.
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
    value.remove_suffix(1);
  const std::string v = Lower(value);
  if (v == "en" || v == "english") return Language::English;
  if (v == "ru" || v == "russian") return Language::Russian;
  return std::nullopt;
}

const char* SettingName(Language language) {
  return language == Language::English ? "EN" : "RU";
}

Language Choose(int argc, const char* const* argv, bool* switched) {
  std::optional<Language> asked;
  for (int k = 1; k < argc; ++k)
    if (const std::optional<Language> l = FromSwitch(argv[k])) asked = l;
  if (switched != nullptr) *switched = asked.has_value();
  return asked ? *asked : FromEnvironment();
}

}  // namespace lang
