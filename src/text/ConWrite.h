#pragma once
// Writing texts to standard output, as the exit report does. The terminal speaks UTF-8, so
// the CP866 text is converted on the way.
#include "platform/types/ShortString.h"

namespace text {

void ConWrite(const ShortString& s);
// ConWrite and a line end (the platform's: a line feed).
void ConWriteLn(const ShortString& s);

}  // namespace text
