/*
 * Checks how switches are looked up in the command line. Each case replaces the command line
 * through SetParams and then queries it, so no case builds on an earlier one. Letter case is
 * ignored, Cyrillic included, and the lookups work on the joined text, which ends at 255
 * characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "params/Params.h"

namespace {

void SetParams(const std::vector<std::string>& words) {
  // The first element stands for the program name, so the words under test start at index 1.
  std::vector<const char*> argv{"plotix"};
  for (const std::string& w : words)
    argv.push_back(w.c_str());
  platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Params, PresentIsCaseBlindWholeWords) {
  struct Case {
    std::vector<std::string> params;
    const char* word;
    bool present;
  } cases[] = {
      {{"/demo"}, "/DEMO", true},
      {{"/Demo"}, "/DEMO", true},
      {{"/DEMO"}, "/DEMO", true},
      {{"/DEMO2"}, "/DEMO", false},
      {{"/x", "/nohalt"}, "/NoHalt", true},
      {{"/DEMOX"}, "/DEMO", false},
      {{}, "/DEMO", false},
      {{"a"}, "  A ", true},
      {{"демо"}, "ДЕМО", true},
  };
  for (const Case& c : cases) {
    SetParams(c.params);
    EXPECT_EQ(services::ParamPresent(c.word), c.present) << c.word;
  }
}

TEST(Params, ValueOfTheFirstWordWithThePrefix) {
  SetParams({"/x", "/cc7", "/cc9"});
  EXPECT_EQ(services::ParamValue("/CC"), ShortString("7"));
  SetParams({"/font=sans"});
  // The value comes back in upper case, as the word is compared: "sans" gives "SANS".
  EXPECT_EQ(services::ParamValue("/Font="), ShortString("SANS"));
  SetParams({});
  EXPECT_EQ(services::ParamValue("/CC"), ShortString());
  EXPECT_EQ(services::AllParams(), ShortString());
  SetParams({"/a", "b"});
  // A blank precedes every word, the first one too, hence the leading blank.
  EXPECT_EQ(services::AllParams(), ShortString(" /a b"));
}

TEST(Params, BeyondTheFirst255CharactersNothingIsFound) {
  std::string long_word(251, 'x');
  SetParams({long_word, "/HI"});  // " " + 251 + " /HI" = 256: the switch is cut to "/H"
  EXPECT_EQ(services::AllParams().Length(), 255);
  EXPECT_FALSE(services::ParamPresent("/HI"));
  EXPECT_TRUE(services::ParamPresent("/H"));
  // " " + 200 + " /HI" = 205 characters, so the switch survives whole.
  SetParams({std::string(200, 'x'), "/HI"});
  EXPECT_TRUE(services::ParamPresent("/hi"));
}

}  // namespace
