/*
 * Joins the parameters into one string and splits it again at blanks and tabs, so a parameter
 * containing a blank counts as several words.
 */
#include "params/Params.h"

#include "platform/dos/Dos.h"
#include "text/TextOps.h"

namespace services {

namespace {
const text::CharSet kDelims = {' ', '\t'};
}

ShortString AllParams() {
  ShortString all;
  for (int i = 1; i <= platform::ParamCount(); ++i)
    all += " " + platform::ParamStr(i);
  return all;
}

bool ParamPresent(const ShortString& word) {
  ShortString want = text::UpStr(text::TrimStr(word));
  ShortString all = AllParams();
  for (int n = 1;; ++n) {
    // GetWord changes its index argument, negative when there is no nth word, so it gets a copy of
    // n.
    int k = n;
    ShortString w = text::GetWord(all, k, kDelims);
    if (k < 0) return false;
    if (text::UpStr(text::TrimStr(w)) == want) return true;
  }
}

ShortString ParamValue(const ShortString& prefix) {
  ShortString want = text::UpStr(prefix);
  ShortString all = AllParams();
  for (int n = 1;; ++n) {
    int k = n;
    ShortString w = text::UpStr(text::GetWord(all, k, kDelims));
    if (k < 0) return {};
    // With prefix "/m:" the word "/M:20" gives "20"; a bare "/M:" gives an empty string, just like
    // no match.
    if (w.Copy(1, want.Length()) == want) return w.Copy(want.Length() + 1, 255);
  }
}

}  // namespace services
