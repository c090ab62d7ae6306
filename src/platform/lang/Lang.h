#pragma once
// The language of the run and the texts in it. Every text a person reads is written in the
// source in Russian, the program's own language, inside lang::T (or lang::N where the text is
// kept in data and looked up later); the Russian text is its own key. The English texts are
// the translation catalogue po/en.po, compiled into the program at build time; the build
// fails when a text of the sources is missing from it.
//
//   dialogs::YesNoBox(lang::T("Выход"), ...);                 // looked up here
//   Item(lang::N("F5-~Р~абота"), ...)  ...  lang::T(item.Label) // marked here, looked up there
//
// One language a run: chosen once at the start (Choose), before anything is shown or printed.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types/ShortString.h"

namespace lang {

enum class Language : std::uint8_t { Russian = 0, English = 1 };

// The language of the run; Russian until Use is called.
Language Current();
void Use(Language language);

// The text in the language of the run: the Russian text itself, or its translation.
const char* T(const char* russian);
// The same for a text kept as CP866 (a menu label marked with N).
ShortString T(const ShortString& russian);
// A text marked for the catalogue and looked up later with T.
constexpr const char* N(const char* russian) {
  return russian;
}
// A named text constant: the Russian text, looked up in the language of the run wherever it is
// used ("inline constexpr lang::Text kTitle{lang::N("Запись")};").
struct Text {
  const char* russian;
  operator ShortString() const { return ShortString(T(russian)); }  // NOLINT: implicit by design
  ShortString Get() const { return ShortString(T(russian)); }
  friend ShortString operator+(const ShortString& a, Text b) { return a + b.Get(); }
  friend ShortString operator+(Text a, const ShortString& b) { return a.Get() + b; }
  friend ShortString operator+(Text a, const char* b) { return a.Get() + b; }
  friend ShortString operator+(const char* a, Text b) { return ShortString(a) + b.Get(); }
};

// The English translation of a Russian text, whatever the language of the run; nullptr when the
// catalogue has none.
const char* English(std::string_view russian);

// The pattern with %1 .. %9 replaced by the values (a translation may reorder them); "%%" is "%".
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// What the environment asks for, as GNU programs read it: the first set of LC_ALL, LC_MESSAGES
// and LANG names the locale; unless that is C or POSIX, LANGUAGE (a list, a:b:c) goes first.
// English for an English language, Russian for "ru" and for everything else; the locale need
// not be installed.
Language FromEnvironment();
// "/EN" or "/RU" (any case): the language the word asks for.
std::optional<Language> FromSwitch(std::string_view word);
// A setting's value: "EN" or "English", "RU" or "Russian", in any case, blanks around allowed.
std::optional<Language> FromSetting(std::string_view value);
// The setting's value for a language: "EN" or "RU".
const char* SettingName(Language language);

// The language of a run with these command-line words: the last /EN or /RU among them, else
// the environment's. Whether a switch decided it is told in switched.
Language Choose(int argc, const char* const* argv, bool* switched = nullptr);

}  // namespace lang
