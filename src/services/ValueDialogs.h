#pragma once
// The value-input boxes (a text, a whole number, a real number: a window with a prompt and one
// edit field) and the dialog that chooses and creates an output file, with its questions about
// an existing file and its messages when writing is refused or fails.
#include <cstdint>

#include "platform/dos/Dos.h"
#include "platform/types/Real.h"
#include "platform/types/ShortString.h"

namespace services {

// The cancel flag the boxes share with their callers: the callers clear it before a series of
// questions and test it after each answer; Esc or the right button in a box sets it.
extern bool InputAborted;

// Texts handed to the boxes (title, prompt, second text, initial text, note) are cut to this.
inline constexpr int kBoxTextLength = 60;

// The standard conversions of text to numbers: leading blanks skipped, then an optional sign
// and the digits (a whole number also in hexadecimal after "$"; a real with an optional
// fraction and exponent). False when the text is not a number of the type, or out of range.
bool TextToLong(const ShortString& s, std::int32_t& value);
bool TextToReal(const ShortString& s, Real& value);

// A text of at most 60 characters; asked again while it is empty or "0", unless cancelled.
ShortString InputText(const ShortString& title, const ShortString& prompt, const ShortString& second,
                      const ShortString& initial, bool& cancel);
// A whole number. A text that is not one becomes 0 and is asked again; an empty second text
// becomes "Введите целое число".
std::int32_t InputInteger(std::int32_t value, const ShortString& title, const ShortString& prompt,
                          const ShortString& second, bool& cancel);
// A real number, shown with 2 decimals; as InputInteger otherwise.
Real InputReal(Real value, const ShortString& title, const ShortString& prompt, const ShortString& second,
               bool& cancel);

// The file selection dialog, the user typing first, on the name as its starting text. Unless
// cancelled the name becomes the dialog's choice; `cancel` reports the cancel.
void ChooseFileName(ShortString& name, bool& cancel);
// Chooses (when ask) and creates the output file, asking before an existing file is replaced
// and offering a retry when it cannot be created; the note ends the messages. True when the
// file can be written: `file` is open for writing it as a whole, so that closing it puts an
// empty file in place and platform::Discard leaves the old file (or no file) as it was.
bool CreateOutputFile(ShortString& name, platform::FileVar& file, const ShortString& note, bool ask);

}  // namespace services
