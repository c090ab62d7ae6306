#pragma once
// The terminal's character set. The program's texts reach standard output and standard error
// as UTF-8; a terminal whose locale has another character set (KOI8-R, CP1251, ...) gets them
// converted, a character the set lacks spelled the C library's way where it knows one (Latin
// letters for Cyrillic in ASCII), else written as '?'.
#include <string>

namespace platform {

// The character set of the locale the environment chooses (LC_ALL, else LC_CTYPE, else LANG),
// as the C library names it: "UTF-8" for UTF-8 and for the C and POSIX locales (the program's
// output has always been UTF-8 there); a locale that is not installed counts by the set its
// name gives ("ru_RU.KOI8-R"), UTF-8 when it names none.
std::string LocaleCharset();

// True when charset names UTF-8 (any letter case, with or without the dash).
bool IsUtf8Charset(const std::string& charset);

// From now on standard output and standard error convert what is written to them from UTF-8
// into charset, or into ASCII when the C library cannot convert into charset; nothing changes
// for UTF-8. Answers the character set the streams write.
std::string ConvertTerminalOutput(const std::string& charset);

}  // namespace platform
