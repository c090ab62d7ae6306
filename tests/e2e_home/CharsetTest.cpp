// Text for the tools of this machine: a result table saved in UTF-8 with LF when the settings
// ask for it (the environment or the settings file), and the terminal's output in the
// character set of its locale.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HomeRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::Slurp;

// text converted between two character sets by the C library; "" when a character is lost.
std::string Convert(const std::string& text, const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(text.size() * 4 + 16, '\0');
  std::string in = text;
  char* i = in.data();
  char* o = out.data();
  std::size_t il = in.size(), ol = out.size();
  const std::size_t r = iconv(cd, &i, &il, &o, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return {};
  out.resize(out.size() - ol);
  return out;
}

std::string BatchDemo(const std::vector<std::string>& env, const std::vector<std::string>& extra = {}) {
  static int runs = 0;
  e2e::RunOptions run;
  run.args = {"--batch", "--demo"};
  run.args.insert(run.args.end(), extra.begin(), extra.end());
  run.env = env;
  run.script = false;
  run.name = "batch" + std::to_string(runs++);
  const e2e::RunResult r = e2e::RunPlotix("", run);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  return r.out;
}

// The sample computed, then "Записать результат на диск" under a whole name.
e2e::Script SaveTable(const fs::path& file) {
  e2e::Script s;
  for (const char* key : {"F5", "Esc", "F3", "Home", "Down", "Down", "Down", "Enter", "Ctrl-Y"})
    s.Key(key);
  return s.Text(file.string()).Key("Enter") + home::Leave();
}

TEST(SavedTable, TheUtf8SettingSavesTheBatchTableWithLfAndTheDefaultStaysCp866) {
  // A copy of the program with settings of its own, to set the key in the settings file.
  const fs::path top = e2e::TestDir("copy");
  fs::create_directories(top / "SAVE");
  fs::copy_file(e2e::PlotixBinary(), top / "plotix");
  const fs::path ini = top / "SAVE" / "standard.ini";
  auto settings = [&](const std::string& value) {
    std::ofstream(ini, std::ios::binary)
        << Convert("[Таблица]\r\nКодировка=" + value + "\r\n", "CP866", "UTF-8");
  };
  const std::string utf8 = BatchDemo({});
  const std::string cp866 = BatchDemo({}, {"--cp866"});
  ASSERT_NE(utf8.find("Расчет параметров"), std::string::npos);
  ASSERT_NE(utf8, cp866);
  struct Case {
    const char* name;
    std::string ini;  // the settings file's value; "" for none
    std::vector<std::string> env;
    const std::string& expected;
    const char* warns;  // on standard error; nullptr for nothing
  } cases[] = {
      {"default", "", {}, cp866, nullptr},
      {"environment", "", {"PLOTIX_TABLE_CHARSET=utf-8"}, utf8, nullptr},
      {"environment_case", "", {"PLOTIX_TABLE_CHARSET=UTF8"}, utf8, nullptr},
      {"settings", "utf-8", {}, utf8, nullptr},
      {"settings_cp866", "cp866", {}, cp866, nullptr},
      {"environment_wins", "utf-8", {"PLOTIX_TABLE_CHARSET=cp866"}, cp866, nullptr},
      {"bad_environment",
       "",
       {"PLOTIX_TABLE_CHARSET=koi8"},
       cp866,
       "PLOTIX_TABLE_CHARSET=koi8: известны только"},
      {"bad_settings", "latin", {}, cp866, "Кодировка=latin (раздел Таблица"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ini.empty())
      fs::remove(ini);
    else
      settings(c.ini);
    e2e::RunOptions run;
    run.args = {"/demo"};
    run.env = c.env;
    run.name = c.name;
    const e2e::RunResult r = e2e::Run((top / "plotix").string(), SaveTable(top / "plan.txt").str(), run);
    EXPECT_EQ(r.exit_code, 0) << r.Dump();
    EXPECT_TRUE(Slurp(top / "plan.txt") == c.expected) << Slurp(top / "plan.txt");
    if (c.warns != nullptr)
      EXPECT_NE(r.err.find(c.warns), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, "");
    fs::remove(top / "plan.txt");
    if (!HasFailure()) fs::remove_all(r.dir);
  }
  if (!HasFailure()) fs::remove_all(top);
}

TEST(TerminalCharset, OutputFollowsTheLocalesCharacterSet) {
  const std::string utf8 = BatchDemo({});
  const std::string koi8 = Convert(utf8, "KOI8-R", "UTF-8");
  ASSERT_FALSE(koi8.empty());
  ASSERT_NE(koi8, utf8);
  // KOI8-R has every letter and box line of the table: nothing is substituted.
  EXPECT_EQ(Convert(koi8, "UTF-8", "KOI8-R"), utf8);
  struct Case {
    std::vector<std::string> env;
    const std::string& expected;
  } cases[] = {
      {{"LC_ALL=ru_RU.KOI8-R"}, koi8},
      {{"-LC_ALL", "LANG=ru_RU.KOI8-R"}, koi8},
      {{"-LC_ALL", "LC_CTYPE=ru_RU.koi8r", "LANG=C.UTF-8"}, koi8},
      {{"LC_ALL=C.UTF-8", "LANG=ru_RU.KOI8-R"}, utf8},
      {{"LC_ALL=C"}, utf8},
      {{"LC_ALL=POSIX"}, utf8},
      {{"-LC_ALL"}, utf8},
      {{"LC_ALL=ru_RU"}, utf8},  // names no set and is not installed here
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& e : c.env)
      trace += e + " ";
    SCOPED_TRACE(trace);
    EXPECT_TRUE(BatchDemo(c.env) == c.expected);
  }
  // A set without the table's box lines: the letters come out, each missing character as one
  // substitute, so the lines keep their length.
  const std::string cp1251 = BatchDemo({"LC_ALL=ru_RU.CP1251"});
  EXPECT_NE(cp1251.find(Convert("Расчет параметров сетевого графика\n", "CP1251", "UTF-8")),
            std::string::npos);
  EXPECT_EQ(std::count(cp1251.begin(), cp1251.end(), '\n'), std::count(utf8.begin(), utf8.end(), '\n'));
  EXPECT_EQ(cp1251.size(), koi8.size());
  // --cp866 is the program's own bytes, whatever the terminal.
  EXPECT_TRUE(BatchDemo({"LC_ALL=ru_RU.KOI8-R"}, {"--cp866"}) == BatchDemo({}, {"--cp866"}));
}

TEST(TerminalCharset, MessagesOnStandardErrorFollowItToo) {
  e2e::RunOptions run;
  run.args = {"/bogus"};
  run.env = {"LC_ALL=ru_RU.KOI8-R"};
  const e2e::RunResult r = e2e::RunPlotix(home::Leave(), run);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  const std::string err = Convert(r.err, "UTF-8", "KOI8-R");
  EXPECT_NE(err.find("/bogus"), std::string::npos) << r.err;
  EXPECT_NE(err.find("- не ключ программы, пропущено"), std::string::npos) << r.err;
  EXPECT_TRUE(r.Says(Convert(home::kNormalEnd, "KOI8-R", "UTF-8"))) << r.out;
}

}  // namespace
