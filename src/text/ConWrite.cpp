#include "text/ConWrite.h"

#include <cstdio>
#include <string>

namespace text {

void ConWrite(const ShortString& s) {
  std::string out = s.ToUtf8();
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);  // the exit path may end the process without flushing
}

void ConWriteLn(const ShortString& s) {
  std::string out = s.ToUtf8();
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace text
