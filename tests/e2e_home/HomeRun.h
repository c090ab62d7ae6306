#pragma once
// Runs of a plotix binary as a user starts it go through the shared runner: started from a
// directory of the user's (RunOptions::cwd) while the script, the output and the shots stay
// in the run's own directory beside it, so that what the program writes where the user works
// is all there is.
#include "support/RunSupport.h"

namespace home {

inline e2e::Script Leave() {
  return e2e::Script().Key("Alt-X").Key("Enter");
}

inline const char* kNormalEnd = "Программа завершена нормально. Код завершения : 0.";

}  // namespace home
