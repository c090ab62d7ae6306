#pragma once
// The INI file store: configuration files of section headers ("[name]"), entries
// ("key=value") and comments (";..."), read one value at a time and written one value at a
// time, every write keeping the rest of the file line by line. Also finds which
// configuration file a user should use (LocateIni), following the redirection kept in the
// program's own INI file.
//
// Lines are classed with their leading and trailing blanks removed: a header starts with
// "[" and has a "]" after it (the name is what stands between, blanks included); a comment
// starts with ";"; an entry is any other line with a "=" (the key is all before the first
// "=", the value all after it, so 'Key = 1' has the key 'Key ' and the value ' 1'); any other
// line is kept and passed over. Sections and keys match without regard to case (Latin and
// Cyrillic); the section and key asked for are trimmed. Only the first section of a name
// counts.
//
// When a text buffer is registered for the file (util::TextBufOpen), every operation works
// on the buffer's lines and writes nothing to the disk: a write marks the buffer dirty and
// its owner writes it out. Otherwise a write replaces the whole file at once.
//
// An empty file name means ProgramIniName(). Results are 0 for success, else the code of
// loading or saving the file as the text file layer gives it (negative: the DOS error of
// opening the file, e.g. -2 file not found; util::kTbLowMemory memory too low; ...).
#include <cstdint>

#include "platform/types/Real.h"
#include "platform/types/ShortString.h"

namespace services {

// The words of a boolean, index 1 to 4: ("false", "true"), ("нет", "да"), ("No", "Yes"),
// ("0", "1"); BoolStyle (3) is the pair booleans are written with.
struct BoolWordPair {
  ShortString false_word, true_word;
};
extern const BoolWordPair BoolWords[4];
enum class BoolWordStyle : std::uint8_t { FalseTrue = 1, NetDa = 2, NoYes = 3, ZeroOne = 4 };
extern BoolWordStyle BoolStyle;
// The word of a boolean in BoolStyle, as IniWriteBool writes it.
ShortString BoolText(bool value);

// The program's own INI file: the running program's path with the extension ".INI".
ShortString ProgramIniName();

// The value of key in section, or def when the file, the section or the key is missing. The
// value is all after the first "=", leading blanks kept. *code (when given) receives the
// result: the load's error for a missing file, else 0.
ShortString IniReadStr(const ShortString& section, const ShortString& key, const ShortString& def,
                       const ShortString& file = "", std::int16_t* code = nullptr);
// IniReadStr converted as a whole signed 32-bit number; def when it is not one ('12x').
std::int32_t IniReadInt(const ShortString& section, const ShortString& key, std::int32_t def,
                        const ShortString& file = "", std::int16_t* code = nullptr);

// Sets key=value in section: in place of an existing entry (keeping the key's letters as
// the file has them), else before the last line of the section (the blank line that usually
// separates it from the next), else at the end of the file; a missing section is appended
// after a blank line. A missing file is created.
std::int16_t IniWriteStr(const ShortString& section, const ShortString& key, const ShortString& value,
                         const ShortString& file = "");
// "Yes" / "No" (the words of BoolStyle).
std::int16_t IniWriteBool(const ShortString& section, const ShortString& key, bool value,
                          const ShortString& file = "");
// Plain decimal digits.
std::int16_t IniWriteInt(const ShortString& section, const ShortString& key, std::int32_t value,
                         const ShortString& file = "");
// RealStr of the value, left-aligned in 18 columns.
std::int16_t IniWriteReal(const ShortString& section, const ShortString& key, Real value,
                          const ShortString& file = "");
// The line ";" + comment in section, unless the section already has it.
std::int16_t IniWriteComment(const ShortString& section, const ShortString& comment,
                             const ShortString& file = "");
// Copies a file line by line, creating the destination's directories.
std::int16_t IniCopyFile(const ShortString& source, const ShortString& destination);

// The configuration file to use in place of requested. The program's INI file may name it:
// key "Файл конфигурации" in section "Пользователь", or "INI file" in section "User", then
// the same keys with the suffixes 0, 1, 2, ... up to the first that is not there. In a name,
// "%LOGIN_NAME" stands for the network login name and "%MOTHER_DIR" for the program's
// directory. The first name that exists is the answer; when none exists, the first whose
// directory takes a new file (with the requested name in place of "%LOGIN_NAME" when there
// is no login name); when there is none of those either, requested itself.
ShortString LocateIni(const ShortString& requested);

}  // namespace services
