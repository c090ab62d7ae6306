#pragma once
// The command line as switches: case-blind whole words, or a prefix followed by a value.
// Nothing is stored; every call reads the command line afresh.
#include "platform/types/ShortString.h"

namespace services {

// " " + each parameter, in order, at most 255 characters in all.
ShortString AllParams();
// True when word, trimmed and upper-cased, equals one of the parameters upper-cased.
bool ParamPresent(const ShortString& word);
// The rest, upper-cased, of the first parameter that starts with prefix (case-blind); empty
// when none does.
ShortString ParamValue(const ShortString& prefix);

}  // namespace services
