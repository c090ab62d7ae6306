/*
 * Checks help files from the raw bytes up to the finished topic lines. Most tests build an image
 * in memory, change single bytes or positions in it where needed, install it, and then look a
 * topic up or load it as a list of lines. Loading brings the parts together: a topic is found in
 * the index, its text is cut at line ends, word variants are chosen, and links pull in other
 * topics. The last tests cover the loader, the two text functions alone, the window's rectangle
 * and the failure box. The help settings, grammatical form and window size are globals that
 * outlive a test, so a test sets those it depends on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/HelpImage.h"
#include "help/HelpFile.h"
#include "help/HelpLoader.h"
#include "platform/heap/Heap.h"
#include "util/LinkList.h"

namespace {

using helptest::MakeImage;
using helptest::TopicDef;

using HelpReader = helptest::HelpEnv;

using Lines = std::vector<std::string>;

// ---- header ----

TEST(HelpHeader, Codes) {
  // This image is 256 + 44 + 3 = 303 bytes long. The sizes in the cut cases fall inside its
  // fields: 5 in the signature (1 to 9), 12 in the version (10 to 15), 18 in the count (16 to 19)
  // and 260 in the first index entry.
  std::string good = MakeImage({{1, "A", "a\r\n"}});
  auto with = [&](std::size_t at, char c) {
    std::string s = good;
    s[at] = c;
    return s;
  };
  std::string long_index = good;
  helptest::PutLong(long_index, 16, 2);  // 256 + 88 > the 300 bytes there are
  // Codes follow the order of the header: 1 for the first byte, 2 for the signature, 3 for a
  // version that is cut or below 3.0, 4 for a count or index that does not fit the size. An image
  // cut inside a field gets that field's code.
  struct Case {
    const char* what;
    std::string image;
    std::uint32_t size;
    int code;
  } cases[] = {
      {"valid 3.1", good, 0, 0},
      {"valid 3.0", MakeImage({{1, "A", "a\r\n"}}, 3.0), 0, 0},
      {"version 2.9", MakeImage({{1, "A", "a\r\n"}}, 2.9), 0, 3},
      {"version 0", MakeImage({}, 0.0), 0, 3},
      {"first byte", with(0, '#'), 0, 1},
      {"signature", with(5, 'h'), 0, 2},
      {"index past the end", long_index, 0, 4},
      {"index past the end, size not given", long_index, 1, 0},
      {"index exactly to the end", MakeImage({{1, "A", ""}}), 0, 0},
      {"no topics", MakeImage({}), 0, 0},
      {"cut in the signature", good, 5, 2},
      {"cut in the version", good, 12, 3},
      {"cut in the count", good, 18, 4},
      {"cut in the index", good, 260, 4},
  };
  for (const Case& c : cases) {
    // size 0 in the table: the image's own size; 1: "size not given" (0 to the check).
    std::uint32_t size = c.size == 0 ? static_cast<std::uint32_t>(c.image.size()) : c.size == 1 ? 0 : c.size;
    // A size of 0 turns the length check off, so long_index passes here although its two entries
    // would need 344 bytes.
    EXPECT_EQ(help::CheckHelpHeader(c.image.data(), size), c.code) << c.what;
  }
}

TEST_F(HelpReader, InvalidFileLeavesHelpDisabled) {
  std::string old = MakeImage({{0, "A", "a\r\n"}}, 2.9);
  EXPECT_EQ(help::InstallHelpImage(old.data(), static_cast<std::uint32_t>(old.size())), 3);
  EXPECT_FALSE(help::HelpSettings.enabled);
  EXPECT_EQ(help::HelpSettings.file, 0u);
  help::TopicEntry e{};
  // Both lookups answer 1 while help is disabled, not the 3 that the install gave, and the line
  // list stays null.
  EXPECT_EQ(help::FindTopic(0, e), 1);
  EXPECT_EQ(help::LoadTopic(0, lines_), 1);
  EXPECT_EQ(lines_, nullptr);
}

TEST_F(HelpReader, ValidFileEnablesHelpAndRecordsItsSize) {
  std::string image = MakeImage({{0, "A", "a\r\n"}});
  Install(image);
  EXPECT_TRUE(help::HelpSettings.enabled);
  EXPECT_NE(help::HelpSettings.file, 0u);
  EXPECT_EQ(help::HelpSettings.size, image.size());
  help::DoneHelpFile();
  EXPECT_FALSE(help::HelpSettings.enabled);
  EXPECT_EQ(help::HelpSettings.file, 0u);
}

// ---- FindTopic ----

TEST_F(HelpReader, FindTopicByNumberAndByUpperCasedName) {
  // Each body is 3 bytes, so the topics take positions 1 to 4, 4 to 7 and 7 to 10. Positions count
  // from 1, and the end is one past the last byte, which is where the next topic starts.
  Install(MakeImage({{7, "Intro", "i\r\n"}, {-3, "Содержание", "c\r\n"}, {7, "Second", "s\r\n"}}));
  help::TopicEntry e{};
  ASSERT_EQ(help::FindTopic(7, e), 0);
  EXPECT_EQ(help::TopicName(e).ToUtf8(), "Intro");  // the first of two entries numbered 7
  EXPECT_EQ(e.start, 1);
  EXPECT_EQ(e.end, 4);
  ASSERT_EQ(help::FindTopic(-3, e), 0);
  EXPECT_EQ(e.start, 4);

  // Names match whole and without regard to case, Cyrillic included. "second" reaches the third
  // entry, which a search for its number 7 cannot, since that stops at the first 7.
  struct {
    const char* key;
    int code;
    std::int32_t number;
  } names[] = {
      {"intro", 0, 7}, {"INTRO", 0, 7}, {"СОДЕРЖАНИЕ", 0, -3}, {"содержание", 0, -3}, {"second", 0, 7},
      {"intr", 2, 0},  {"", 2, 0}};
  for (const auto& n : names) {
    help::TopicEntry f{};
    ShortString key = n.key;
    EXPECT_EQ(help::FindTopic(key, f), n.code) << n.key;
    if (n.code == 0) {
      EXPECT_EQ(f.number, n.number) << n.key;
    }
  }
  EXPECT_EQ(help::FindTopic(8, e), 2);
  std::int32_t seven = 7;
  // The untyped form takes a pointer to the key and a letter for its kind. 'V' reads a number; the
  // letter is case-sensitive, and an unknown one gives 10 instead of the 2 for a topic not found.
  EXPECT_EQ(help::FindTopic(&seven, e, 'V'), 0);
  EXPECT_EQ(help::FindTopic(&seven, e, 'v'), 10);
  EXPECT_EQ(help::FindTopic(&seven, e, 'X'), 10);
}

TEST_F(HelpReader, FindTopicWithoutTopics) {
  Install(MakeImage({}));
  help::TopicEntry e{};
  EXPECT_EQ(help::FindTopic(0, e), 2);
  EXPECT_EQ(help::FindTopic(ShortString("A"), e), 2);
}

TEST_F(HelpReader, LookupsReportTheHeaderCodeOfTheGivenSize) {
  Install(MakeImage({{0, "A", "a\r\n"}, {1, "B", "b\r\n"}}));
  // The install saw the full size, so a 4 here shows that the lookups check the header again
  // against the current HelpSettings.size.
  help::HelpSettings.size = 300;  // less than the 256 + 2 x 44 of the index
  help::TopicEntry e{};
  EXPECT_EQ(help::FindTopic(0, e), 4);
  EXPECT_EQ(help::LoadTopic(0, lines_), 4);
}

TEST_F(HelpReader, NamesLongerThan31AreCut) {
  std::string image = MakeImage({{5, "N", "x\r\n"}});
  // The length byte is at 12 in the entry and the name fills 13 to 43. Taking 40 characters would
  // run past the 44-byte entry into what follows it.
  image[256 + 12] = 40;  // a length byte beyond the 31 characters a name holds
  Install(image);
  help::TopicEntry e{};
  ASSERT_EQ(help::FindTopic(5, e), 0);
  EXPECT_EQ(help::TopicName(e).Length(), 31);
}

// ---- LoadTopic ----

TEST_F(HelpReader, TopicLinesInOrderWithoutTheirLineEnds) {
  Install(MakeImage({{1, "A", "первая\r\n\r\nтретья строка\r\n"}, {2, "B", "другая\r\n"}}));
  EXPECT_EQ(Load(1), (Lines{"первая", "", "третья строка"}));
  EXPECT_EQ(Load(2), (Lines{"другая"}));
  Load(99, 2);
}

TEST_F(HelpReader, TrailingPieceWithoutCrLfIsLost) {
  // The topics' texts lie next to each other, so a search for CR LF running past the end of A
  // would join "three" to the "x" of B. A topic without a complete line still loads, as an empty
  // list.
  Install(MakeImage({{1, "A", "one\r\ntwo\r\nthree"}, {2, "B", "x\ny\r\nz\r"}, {3, "C", "no line end"}}));
  EXPECT_EQ(Load(1), (Lines{"one", "two"}));
  EXPECT_EQ(Load(2), (Lines{"x\ny"}));  // a lone LF is a character of the line; a lone CR ends nothing
  EXPECT_EQ(Load(3), Lines{});
}

TEST_F(HelpReader, LineBreakMustLieBeforeTheEndPosition) {
  // Topic 1 ends one byte early: its last CR is at the end position, so its last line is not its own.
  std::string image = MakeImage({{1, "A", "ab\r\ncd\r\n"}});
  // Offset 8 of an entry holds the end position. The first line takes 1 to 4 with its CR at 3,
  // "cd" is at 5 and 6, its CR at 7 and LF at 8, and the end as built is 9.
  helptest::PutLong(image, 256 + 8, 7);  // CR of "cd" at 7
  Install(image);
  EXPECT_EQ(Load(1), (Lines{"ab"}));
  helptest::PutLong(image, 256 + 8, 8);  // CR at 7 lies before 8; its LF may lie at or after the end
  Install(image);
  EXPECT_EQ(Load(1), (Lines{"ab", "cd"}));
}

TEST_F(HelpReader, PositionsOutsideTheTextAreaAreHeldToIt) {
  std::string image = MakeImage({{1, "A", "ab\r\ncd\r\n"}, {2, "B", "x\r\n"}});
  // The start is raised to 1 and the end lowered to the end of the 11 text bytes, so topic 1 runs
  // on into topic 2's line. Topic 2 then starts beyond the text and has no lines.
  helptest::PutLong(image, 256 + 4, -50);
  helptest::PutLong(image, 256 + 8, 1 << 30);
  helptest::PutLong(image, 256 + 44 + 4, 1 << 30);
  Install(image);
  EXPECT_EQ(Load(1), (Lines{"ab", "cd", "x"}));
  EXPECT_EQ(Load(2), Lines{});
}

TEST_F(HelpReader, LongLinesAreCutTo255) {
  // The 45 characters over the limit are dropped, not carried to a line of their own, and reading
  // goes on after the real line end.
  Install(MakeImage({{1, "A", std::string(300, 'w') + "\r\nnext\r\n"}}));
  Lines got = Load(1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string(255, 'w'));
  EXPECT_EQ(got[1], "next");
}

TEST_F(HelpReader, LinksIncludeTheNamedTopicInPlace) {
  // Names are matched without regard to case, and a label up to the colon and the spaces around
  // the name are ignored. Details appears twice in the result: a topic may be included again once
  // its earlier inclusion has finished.
  Install(MakeImage({
      {0, "Contents", "top\r\n{intro}\r\n  { see : Details }\r\nbottom\r\n"},
      {10, "INTRO", "intro 1\r\n{DETAILS}\r\nintro 2\r\n"},
      {11, "Details", "detail\r\n"},
  }));
  EXPECT_EQ(Load(0), (Lines{"top", "intro 1", "detail", "intro 2", "detail", "bottom"}));
  EXPECT_EQ(Load(10), (Lines{"intro 1", "detail", "intro 2"}));
}

TEST_F(HelpReader, TextBesideALinkIsNotShown) {
  Install(MakeImage({{1, "A", "before {B} after\r\nend\r\n"}, {2, "B", "b\r\n"}}));
  EXPECT_EQ(Load(1), (Lines{"b", "end"}));
}

TEST_F(HelpReader, UnknownLinkNameShowsTopicZero) {
  // The empty name of {} matches no topic either, so it takes the same way to topic 0 as an
  // unknown one.
  Install(MakeImage({{0, "Zero", "zero\r\n"}, {1, "A", "a\r\n{nowhere}\r\n{}\r\n"}}));
  EXPECT_EQ(Load(1), (Lines{"a", "zero", "zero"}));
}

TEST_F(HelpReader, UnknownLinkNameWithoutTopicZeroShowsNothing) {
  // The link line itself vanishes, and loading goes on with the line after it without an error.
  Install(MakeImage({{1, "A", "a\r\n{nowhere}\r\nz\r\n"}}));
  EXPECT_EQ(Load(1), (Lines{"a", "z"}));
}

TEST_F(HelpReader, BracesWithoutALinkStayText) {
  Install(MakeImage({{1, "A", "a } b\r\nonly {\r\n"}}));
  EXPECT_EQ(Load(1), (Lines{"a } b", "only {"}));
}

TEST_F(HelpReader, LinkCycleIsStoppedAndTheRestShown) {
  // A link is skipped while its target is still being included. From topic 1 the chain is A, B, C;
  // inside C both {a} and {C} are open, so only c1 and c2 come out before b2 and a2 follow.
  // Starting at C, the link back to C inside B is the one skipped.
  Install(MakeImage({
      {1, "A", "a1\r\n{B}\r\na2\r\n"},
      {2, "B", "b1\r\n{C}\r\nb2\r\n"},
      {3, "C", "c1\r\n{a}\r\n{C}\r\nc2\r\n"},
  }));
  EXPECT_EQ(Load(1), (Lines{"a1", "b1", "c1", "c2", "b2", "a2"}));
  EXPECT_EQ(Load(3), (Lines{"c1", "a1", "b1", "b2", "a2", "c2"}));
}

TEST_F(HelpReader, LinkToTheTopicNumberedZeroFromItselfIsStopped) {
  // An unknown name leads to topic 0, which includes itself that way.
  Install(MakeImage({{0, "Zero", "z1\r\n{missing}\r\nz2\r\n"}}));
  EXPECT_EQ(Load(0), (Lines{"z1", "z2"}));
}

TEST_F(HelpReader, RepeatedInclusionWithoutCycleIsBounded) {
  // Each topic includes the next one four times: 4^12 lines if nothing held it.
  std::vector<TopicDef> topics;
  for (int i = 0; i < 12; ++i) {
    std::string next = "{T" + std::to_string(i + 1) + "}\r\n";
    topics.push_back(
        {i, "T" + std::to_string(i), i == 11 ? "leaf\r\n" : "line\r\n" + next + next + next + next});
  }
  Install(MakeImage(topics));
  Load(0);
  // The lower bound shows that repeated inclusion is still carried out to a good depth; the two
  // checks after it hold the list's length and the memory left over.
  EXPECT_GT(util::ListCount(lines_), 1000);
  EXPECT_LE(util::ListCount(lines_), 65535);
  EXPECT_GE(platform::MaxAvail(), 16384u);
}

TEST_F(HelpReader, VariantsAreChosenByTheGrammaticalForm) {
  // The group opens with a slash, so its first variant is empty and form 1 adds nothing to the
  // word.
  Install(MakeImage({{1, "A", "Осознал`/а/и/о`!\r\n"}}));
  const char* want[] = {"Осознал!", "Осознала!", "Осознали!", "Осознало!"};
  for (int form = 1; form <= 4; ++form) {
    help::HelpGender = static_cast<std::uint8_t>(form);
    EXPECT_EQ(Load(1), Lines{want[form - 1]}) << "form " << form;
  }
}

TEST_F(HelpReader, VariantsAreChosenBeforeTheLinkIsLookedFor) {
  // Form 1 turns the line into {B}, which is then a link; form 2 leaves plain text. Looking for
  // links first would include B for both forms.
  Install(MakeImage({{1, "A", "`{B}/text`\r\n"}, {2, "B", "b\r\n"}}));
  help::HelpGender = 1;
  EXPECT_EQ(Load(1), Lines{"b"});
  help::HelpGender = 2;
  EXPECT_EQ(Load(1), Lines{"text"});
}

TEST_F(HelpReader, MissingBlockFindsNothing) {
  Install(MakeImage({{1, "A", "a\r\n"}}));
  VMMHandle kept = help::HelpSettings.file;
  help::HelpSettings.file = kept + 1000;  // names no block
  help::TopicEntry e{};
  // A marker value: the lookup returns 0 with the entry untouched, so a caller cannot take 0 alone
  // as proof that the entry was filled.
  e.number = 77;
  EXPECT_EQ(help::FindTopic(1, e), 0);
  EXPECT_EQ(e.number, 77);
  EXPECT_EQ(help::LoadTopic(1, lines_), 0);
  ASSERT_NE(lines_, nullptr);
  EXPECT_EQ(util::ListCount(lines_), 0);
  // Put the real handle back, so that the installed block can be reached again.
  help::HelpSettings.file = kept;
}

// ---- the loader ----

TEST_F(HelpReader, HelpFileNameIsTheProgramPathWithHLP) {
  EXPECT_EQ(help::HelpFileName(), util::ChangeExt(platform::ParamStr(0), ".HLP"));
  EXPECT_EQ(platform::HostPath(help::HelpFileName()), (dir_ / "plotix.HLP").string());
}

TEST_F(HelpReader, LoaderReadsTheFileBesideTheProgram) {
  std::string image = MakeImage({{0, "Contents", "Содержание\r\n"}});
  std::ofstream(dir_ / "plotix.HLP", std::ios::binary) << image;
  // Counted beforehand, because the chain may already hold other procedures.
  std::int32_t procs = util::ListCount(errors::ExitChain);
  help::InitHelpFile();
  EXPECT_TRUE(help::HelpSettings.enabled);
  EXPECT_EQ(help::HelpSettings.size, image.size());
  EXPECT_EQ(Load(0), Lines{"Содержание"});
  EXPECT_EQ(util::ListCount(errors::ExitChain), procs + 1);  // the block is released at exit
}

TEST_F(HelpReader, LoaderLeavesHelpDisabledWithoutAValidFile) {
  struct {
    const char* what;
    std::string bytes;  // empty: no file at all
    int code;
  } cases[] = {
      {"no file", "", help::kHelpNoFile},
      {"empty file", std::string(), help::kHelpTooLarge},
      {"version 2.9", MakeImage({{0, "A", "a\r\n"}}, 2.9), 3},
      {"not a help file", "plain text\r\n", 1},
      {"larger than a block", MakeImage({{0, "A", std::string(65300, 'x') + "\r\n"}}), help::kHelpTooLarge},
  };
  // The first two cases both have empty bytes, so only this flag tells "no file" from "empty
  // file". The missing-file case must therefore stay first in the table.
  bool first = true;
  for (const auto& c : cases) {
    std::filesystem::remove(dir_ / "plotix.HLP");
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the loader opens the file. The largest case comes to 256 + 44 + 65302 = 65602 bytes.
    if (!first) std::ofstream(dir_ / "plotix.HLP", std::ios::binary) << c.bytes;
    first = false;
    EXPECT_EQ(help::LoadHelpFile(help::HelpFileName()), c.code) << c.what;
    EXPECT_FALSE(help::HelpSettings.enabled) << c.what;
    EXPECT_EQ(help::HelpSettings.file, 0u) << c.what;
    EXPECT_EQ(help::LoadTopic(0, lines_), 1) << c.what;
  }
}

TEST_F(HelpReader, TopicsLoadFromASwappedOutBlock) {
  Install(MakeImage({{0, "A", "a\r\n{B}\r\n"}, {1, "B", "b\r\n"}}));
  memory::UnloadBlock(help::HelpSettings.file);
  VMMHandle probe = help::HelpSettings.file;
  // Without this check the test could pass with the block still in conventional memory, proving
  // nothing about reading a swapped-out one.
  ASSERT_NE(memory::FindBlock(probe)->kind, memory::mkConv);
  EXPECT_EQ(Load(0), (Lines{"a", "b"}));
}

// ---- ChooseVariant and FindLink ----

TEST(HelpText, ChooseVariant) {
  // Backquotes pair up from the left and variants count from 1. A form without a matching variant,
  // 0 and 5 included, empties the group but keeps the text around it.
  struct {
    const char* text;
    int form;
    const char* want;
  } cases[] = {
      {"Осознал`/а/и/о`!", 1, "Осознал!"},
      {"Осознал`/а/и/о`!", 2, "Осознала!"},
      {"Осознал`/а/и/о`!", 3, "Осознали!"},
      {"Осознал`/а/и/о`!", 4, "Осознало!"},
      {"`a/b`", 3, ""},  // a missing variant gives nothing
      {"`a/b/c/d/e`", 4, "d"},
      {"x`1/2`y`3/4`z", 2, "x2y4z"},  // every group
      {"``", 1, ""},
      {"no groups", 2, "no groups"},
      {"one ` only", 2, "one ` only"},  // an unpaired quote stays as written
      {"`a/b` and `c", 1, "a and `c"},
      {"`a/b/c/d`", 0, ""},
      {"`a/b/c/d`", 5, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(help::ChooseVariant(ShortString(c.text), c.form).ToUtf8(), c.want)
        << c.text << " form " << c.form;
  // Without a form argument the choice follows HelpGender.
  help::HelpGender = 2;
  EXPECT_EQ(help::ChooseVariant(ShortString("Осознал`/а/и/о`!")).ToUtf8(), "Осознала!");
  help::HelpGender = 4;
}

TEST(HelpText, FindLink) {
  // The closing brace is looked for after the opening one, so "}x{y}" is a link to y. Only the
  // first colon ends the label, and the name is trimmed and then cut to the 31 characters an index
  // entry can hold.
  struct {
    const char* line;
    bool link;
    const char* name;
  } cases[] = {
      {"{INTRO}", true, "INTRO"},
      {"  {  intro  } ", true, "intro"},
      {"{label:Name}", true, "Name"},
      {"{a:b:c}", true, "b:c"},
      {"{}", true, ""},
      {"{ 12345678901234567890123456789012345 }", true, "1234567890123456789012345678901"},
      {"no link", false, ""},
      {"{open", false, ""},
      {"close}", false, ""},
      {"}x{y}", true, "y"},
  };
  for (const auto& c : cases) {
    // The preset value shows that the name of {} is really set to empty and not just left alone.
    ShortString name = "unchanged";
    EXPECT_EQ(help::FindLink(ShortString(c.line), name), c.link) << c.line;
    if (c.link) {
      EXPECT_EQ(name.ToUtf8(), c.name) << c.line;
    }
  }
}

}  // namespace

// ---- the front end's geometry and texts ----

#include "help/GrHelp.h"

namespace {

TEST(HelpWindow, CentredAtEightTenthsOfTheScreen) {
  // For the first case the left edge is (639 - 522) div 2 = 58 and the right 58 + 522 = 580; the
  // top is (349 - 279) div 2 = 35 and the bottom 35 + 279 = 314.
  struct {
    std::int16_t width, max_x, max_y;
    Rect want;
    std::int16_t width_after, height_after;
  } cases[] = {
      {522, 639, 349, {58, 35, 580, 314}, 522, 279},  // 349 * 8 div 10 = 279
      {522, 639, 479, {58, 48, 580, 431}, 522, 383},  // (479 - 383) div 2 = 48
      {522, 319, 199, {0, 20, 319, 179}, 319, 159},   // narrower screen: the width is held to it
      {700, 639, 199, {0, 20, 639, 179}, 639, 159},
  };
  for (const auto& c : cases) {
    // HelpWindowRect writes the size it settles on back to these globals, so each case has to
    // start from fresh values. The 120 does not affect the result: the height is always worked out
    // from the screen.
    help::HelpWidth = c.width;
    help::HelpHeight = 120;
    EXPECT_EQ(help::HelpWindowRect(c.max_x, c.max_y), c.want) << c.max_x << "x" << c.max_y;
    EXPECT_EQ(help::HelpWidth, c.width_after);
    EXPECT_EQ(help::HelpHeight, c.height_after);
  }
  help::HelpWidth = 522;
  help::HelpHeight = 120;
}

TEST(HelpWindow, FailureBoxTexts) {
  EXPECT_EQ(help::HelpFailText().ToUtf8(), "Помощи\rпо данному пункту\rне обнаружено...");
  // The button's word follows the grammatical form at the time of the call, so it changes as soon
  // as HelpGender does.
  help::HelpGender = 2;
  EXPECT_EQ(help::HelpFailButton().ToUtf8(), "Осознала!");
  help::HelpGender = 4;
  EXPECT_EQ(help::HelpFailButton().ToUtf8(), "Осознало!");
  EXPECT_EQ(help::HelpTitle.ToUtf8(), "Помогите !!!");
}

}  // namespace
