/*
 * Exercises reading, writing and copying INI entries, and the search for a user's own INI file, on
 * real files in a temporary directory. A typical case writes a file from UTF-8 lines, calls the
 * store with a DOS path on drive D, and compares the returned value or the lines read back. The
 * file helpers share root_, which is valid once SetUp has started the machine. The LocateIni cases
 * extend the same fixture with a logged-in network user, whose login name is put into the file
 * names that the program's INI file proposes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/netshell/NetShell.h"
#include "errors/ExitChain.h"
#include "services/IniStore.h"
#include "services/NetServices.h"
#include "support/Machine.h"
#include "support/Run.h"
#include "util/FilesPaths.h"
#include "util/TextBufs.h"

namespace fs = std::filesystem;
using namespace services;

namespace {

using Lines = std::vector<std::string>;  // UTF-8 in the test, CP866 on the disk

// The program lives in D:\prog (a temporary directory); its INI file is D:\prog\PLOTIX.INI.
class IniTest : public e2e::MachineTest {
 protected:
  // Text buffers are given errors::AddExitProc to register with, so the exit chain stands before
  // them in the module list. Drive D is the subdirectory D of the machine's directory, and the
  // program path set here decides what ProgramIniName() returns.
  void SetUp() override {
    e2e::MachineOptions machine;
    machine.modules = {{"files", util::InitFilesPaths, util::StopFilesPaths},
                       {"exits", errors::InitExitChain, errors::StopExitChain},
                       {"textbufs", [] { util::InitTextBufs(errors::AddExitProc); }, util::StopTextBufs}};
    machine.input = e2e::MachineInput::kNone;
    machine.drive_d = "D";
    machine.program = "D/prog/PLOTIX";
    StartMachine(machine);
    root_ = dir_ / "D";
    // As in Pascal, asking for IOResult also clears it, so an I/O error left from start-up is not
    // taken for one of the case.
    platform::IOResult();
  }
  // The current shell and NetShellVersion are globals and would otherwise carry a login over into
  // the next case. The owner's rights on root_ are restored before the base class tears the
  // machine down.
  void TearDown() override {
    platform::SetCurrentNetShell(nullptr);
    NetShellVersion = 0;
    fs::permissions(root_, fs::perms::owner_all);
    MachineTest::TearDown();
  }
  // The same file has two names: Host() takes forward slashes and gives the path on the real disk,
  // Dos() takes backslashes and gives the name the services are called with.
  fs::path Host(const std::string& rel) { return root_ / "prog" / rel; }
  static ShortString Dos(const std::string& rel) { return ShortString::FromUtf8("D:\\prog\\" + rel); }

  // Missing parent directories are made. An existing file is truncated and rewritten in place, not
  // replaced by a new one, which the same-size change in EachReadSeesTheFileAsItIsNow depends on.
  // Binary mode keeps CR LF as written, and an empty list gives a file of zero length.
  void Write(const std::string& rel, const Lines& lines) {
    fs::create_directories(Host(rel).parent_path());
    std::ofstream f(Host(rel), std::ios::binary);
    for (const std::string& l : lines)
      f << cp866::FromUtf8(l) << "\r\n";
  }
  std::string Raw(const std::string& rel) {
    return e2e::Slurp(Host(rel));
  }
  // The inverse of Write. An empty string at the end of the result stands for a blank last line,
  // not for the final CR LF: "[A]", CR LF, CR LF gives two lines. Text after the last CR LF fails
  // the expectation and is left out.
  Lines Read(const std::string& rel) {
    std::string raw = Raw(rel);
    Lines out;
    std::size_t pos = 0;
    while (pos < raw.size()) {
      std::size_t eol = raw.find("\r\n", pos);
      EXPECT_NE(eol, std::string::npos) << "every line ends with CR LF";
      if (eol == std::string::npos) break;
      out.push_back(cp866::ToUtf8(raw.substr(pos, eol - pos)));
      pos = eol + 2;
    }
    return out;
  }

  // The real directory behind drive D:, set by SetUp.
  fs::path root_;
};

// A section or key that is not found is no error: the default comes back with code 0. A search
// also stops at the next header, even one of the same name: with [A] k=1 followed by [a] k=2 j=3,
// asking for j gives DEF although the file holds it.
TEST_F(IniTest, ReadingTable) {
  struct Case {
    const char* what;
    Lines file;
    const char* section;
    const char* key;
    const char* expected;  // "DEF" is the default
  } cases[] = {
      {"case-blind section and key", {"[vmm]", "usexms=Yes"}, "VMM", "UseXMS", "Yes"},
      {"a blank before = is part of the key", {"[VMM]", "UseXMS = Yes"}, "VMM", "UseXMS", "DEF"},
      {"a blank after = is part of the value", {"[VMM]", "UseXMS= Yes"}, "VMM", "UseXMS", " Yes"},
      {"the line is trimmed first", {"  [VMM]  ", "\tUseXMS=Yes  "}, "VMM", "UseXMS", "Yes"},
      {"the name asked for is trimmed", {"[VMM]", "UseXMS=Yes"}, " VMM ", " UseXMS", "Yes"},
      {"blanks inside the brackets count", {"[ VMM ]", "UseXMS=Yes"}, "VMM", "UseXMS", "DEF"},
      {"Cyrillic case", {"[шрифты]", "шрифт меню=3"}, "ШРИФТЫ", "Шрифт Меню", "3"},
      {"everything after the first =", {"[A]", "k=a=b"}, "A", "k", "a=b"},
      {"an empty value", {"[A]", "k="}, "A", "k", ""},
      {"the next header ends the section", {"[A]", "[B]", "k=2"}, "A", "k", "DEF"},
      {"the right section", {"[A]", "k=1", "", "[B]", "k=2"}, "B", "k", "2"},
      {"only the first section of a name", {"[A]", "k=1", "", "[a]", "k=2", "j=3"}, "A", "j", "DEF"},
      {"first of two sections", {"[A]", "k=1", "", "[a]", "k=2"}, "A", "k", "1"},
      {"comments and other lines are passed over", {"[A]", ";k=9", "some text", "", "k=5"}, "A", "k", "5"},
      {"an entry before any section", {"k=1", "[A]"}, "A", "k", "DEF"},
      {"no closing bracket: not a header", {"[A", "k=1"}, "A", "k", "DEF"},
      {"text after the header is no entry", {"[A]k=1", "j=2"}, "A", "k", "DEF"},
      {"the first entry of a key", {"[A]", "k=1", "K=2"}, "A", "k", "1"},
      {"no such section", {"[A]", "k=1"}, "B", "k", "DEF"},
      {"a key that begins like it", {"[A]", "kk=1", "k x=3", "k=2"}, "A", "k", "2"},
      {"a header after blanks ends the section", {"[A]", " \t[B]", "k=2"}, "A", "k", "DEF"},
  };
  for (const Case& c : cases) {
    Write("t.ini", c.file);
    // A value no read should return, so the check for 0 proves that the code was stored.
    std::int16_t code = -99;
    ShortString got = IniReadStr(ShortString::FromUtf8(c.section), ShortString::FromUtf8(c.key), "DEF",
                                 Dos("t.ini"), &code);
    EXPECT_EQ(got.ToUtf8(), c.expected) << c.what;
    EXPECT_EQ(code, 0) << c.what;
  }
}

TEST_F(IniTest, AMissingFileGivesTheDefaultAndTheLoadError) {
  std::int16_t code = 0;
  EXPECT_EQ(IniReadStr("A", "k", "dflt", Dos("none.ini"), &code), "dflt"_s);
  // Load errors are reported as negated error numbers, beside the default and not instead of it.
  EXPECT_EQ(code, -CodeNumber(ErrorCode::FileNotFound));
  EXPECT_EQ(IniReadInt("A", "k", 77, Dos("none.ini"), &code), 77);
  EXPECT_FALSE(fs::exists(Host("none.ini")));
}

// A file's lines are kept between reads while the file stays as it was: every change made to
// it since (written in place at the same size, replaced, removed, made where there was none)
// is seen by the next read.
TEST_F(IniTest, EachReadSeesTheFileAsItIsNow) {
  Write("t.ini", {"[A]", "k=1"});
  // A file or directory changed in the last two seconds is read anew every time: these are let
  // grow older than that, so that what was read is kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  auto read = [&](const char* file) { return IniReadStr("A", "k", "DEF", Dos(file)).ToUtf8(); };
  EXPECT_EQ(read("t.ini"), "1");
  // Absence is looked up here too, so that the file made further down has to replace a remembered
  // "not there".
  EXPECT_EQ(read("none.ini"), "DEF");
  Write("t.ini", {"[A]", "k=2"});  // in place, the same size
  EXPECT_EQ(read("t.ini"), "2");
  Write("t.new", {"[A]", "k=3"});
  // The rename puts a different file of the same size under the old name.
  fs::rename(Host("t.new"), Host("t.ini"));
  EXPECT_EQ(read("t.ini"), "3");
  Write("none.ini", {"[A]", "k=4"});
  EXPECT_EQ(read("none.ini"), "4");
  fs::remove(Host("t.ini"));
  EXPECT_EQ(read("t.ini"), "DEF");
  ASSERT_EQ(IniWriteStr("A", "k", "5", Dos("none.ini")), 0);
  EXPECT_EQ(read("none.ini"), "5") << "a write through the store";
}

// The text after = must be a number to its end, otherwise the default -1 is returned; no valid row
// has that value. Leading blanks are accepted here, though IniReadStr would return them. The
// smallest value is spelled -2147483647 - 1 because 2147483648 does not fit an int.
TEST_F(IniTest, ReadingIntegers) {
  struct Case {
    const char* line;
    std::int32_t expected;
  } cases[] = {
      {"k=12", 12},
      {"k=12x", -1},
      {"k= 12", 12},
      {"k=-5", -5},
      {"k=+7", 7},
      {"k=", -1},
      {"k=x", -1},
      {"k=$1F", 31},
      {"k=2147483647", 2147483647},
      {"k=2147483648", -1},
      {"k=-2147483648", -2147483647 - 1},
      {"k=1 2", -1},
      {"j=3", -1},
  };
  for (const Case& c : cases) {
    Write("t.ini", {"[A]", c.line});
    EXPECT_EQ(IniReadInt("A", "k", -1, Dos("t.ini")), c.expected) << c.line;
  }
}

// A new key goes in front of its section's last line when another section follows. In [A], x=1,
// blank, [B] that last line is the blank, so k=v lands after x=1 and the blank still separates the
// sections. Replacing keeps the trimmed line up to its first = and drops the rest: "  k=1=2  "
// with the value 3 becomes "k=3".
TEST_F(IniTest, WritingTable) {
  struct Case {
    const char* what;
    Lines before;  // empty: no file
    const char* section;
    const char* key;
    const char* value;
    Lines after;
  } cases[] = {
      {"replacing keeps the key's letters",
       {"[vmm]", "usexms=Yes", ""},
       "VMM",
       "UseXMS",
       "No",
       {"[vmm]", "usexms=No", ""}},
      {"replacing keeps the line up to its first =", {"[A]", "  k=1=2  "}, "A", "K", "3", {"[A]", "k=3"}},
      {"a new key goes before the section's last line",
       {"[A]", "x=1", "", "[B]", "y=2"},
       "A",
       "k",
       "v",
       {"[A]", "x=1", "k=v", "", "[B]", "y=2"}},
      {"a new key in the last section goes to the end",
       {"[A]", "x=1", "", "[B]", "y=2"},
       "b",
       "k",
       "v",
       {"[A]", "x=1", "", "[B]", "y=2", "k=v"}},
      {"an empty section followed by a header", {"[A]", "[B]"}, "A", "k", "v", {"[A]", "k=v", "[B]"}},
      {"a missing section: blank line, header, entry",
       {"[A]", "x=1"},
       "Vmm",
       "UseXMS",
       "Yes",
       {"[A]", "x=1", "", "[Vmm]", "UseXMS=Yes"}},
      {"a missing file is created", {}, "Vmm", "UseXMS", "Yes", {"[Vmm]", "UseXMS=Yes"}},
      {"only the first section of a name",
       {"[A]", "k=1", "", "[A]", "k=2"},
       "a",
       "k",
       "9",
       {"[A]", "k=9", "", "[A]", "k=2"}},
      {"'Key ' is not the key 'Key'", {"[A]", "Key = 1"}, "A", "Key", "2", {"[A]", "Key = 1", "Key=2"}},
      {"Cyrillic keys",
       {"[Шрифты]", "Шрифт меню=1", ""},
       "шрифты",
       "ШРИФТ МЕНЮ",
       "2",
       {"[Шрифты]", "Шрифт меню=2", ""}},
      {"other lines stay",
       {"[A]", "free text", "; note", "x=1"},
       "A",
       "x",
       "2",
       {"[A]", "free text", "; note", "x=2"}},
  };
  for (const Case& c : cases) {
    // The previous row's file has to go, or a row with an empty "before" would not start without a
    // file.
    fs::remove(Host("t.ini"));
    if (!c.before.empty()) Write("t.ini", c.before);
    EXPECT_EQ(IniWriteStr(ShortString::FromUtf8(c.section), ShortString::FromUtf8(c.key),
                          ShortString::FromUtf8(c.value), Dos("t.ini")),
              0)
        << c.what;
    EXPECT_EQ(Read("t.ini"), c.after) << c.what;
  }
}

// A new section is normally set off by a blank line, but here there is nothing to set it off from.
// The raw bytes are compared to show that the file starts with the header.
TEST_F(IniTest, AnEmptyFileGetsNoBlankLineFirst) {
  Write("t.ini", {});
  EXPECT_EQ(IniWriteStr("A", "k", "v", Dos("t.ini")), 0);
  EXPECT_EQ(Raw("t.ini"), "[A]\r\nk=v\r\n");
}

TEST_F(IniTest, CommentsAreWrittenOnce) {
  // Into an existing section: once, whatever the letter case of the one already there.
  Write("t.ini", {"[Принтер]", "x=1", ""});
  EXPECT_EQ(IniWriteComment("Принтер", "Пока поддерживается только Epson", Dos("t.ini")), 0);
  EXPECT_EQ(IniWriteComment("ПРИНТЕР", "пока поддерживается только EPSON", Dos("t.ini")), 0);
  // The section is the last one, so the comment is appended after its blank line, as a new key
  // would be.
  EXPECT_EQ(Read("t.ini"), (Lines{"[Принтер]", "x=1", "", ";Пока поддерживается только Epson"}));

  // As the first line of a new section it is stored as ";=" and the text, so writing it again
  // adds it once more, as ";" and the text, and then no more.
  fs::remove(Host("t.ini"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(IniWriteComment("P", "Epson=1", Dos("t.ini")), 0);
  EXPECT_EQ(Read("t.ini"), (Lines{"[P]", ";=Epson=1", ";Epson=1"}));
}

TEST_F(IniTest, TypedWrites) {
  EXPECT_EQ(IniWriteBool("A", "on", true, Dos("t.ini")), 0);
  EXPECT_EQ(IniWriteBool("A", "off", false, Dos("t.ini")), 0);
  EXPECT_EQ(IniWriteInt("A", "n", -42, Dos("t.ini")), 0);
  EXPECT_EQ(IniWriteInt("A", "big", 2000000000, Dos("t.ini")), 0);
  // The number is padded with blanks on the right, and the blanks reach the file, as the
  // comparison below shows.
  EXPECT_EQ(IniWriteReal("A", "r", 2.5, Dos("t.ini")), 0);
  EXPECT_EQ(Read("t.ini"),
            (Lines{"[A]", "on=Yes", "off=No", "n=-42", "big=2000000000", "r=2.5               "}));
  EXPECT_EQ(IniReadInt("A", "n", 0, Dos("t.ini")), -42);
  EXPECT_EQ(IniReadInt("A", "big", 0, Dos("t.ini")), 2000000000);

  // The word style is a global that the next write obeys: the entry "on" now changes from Yes to
  // да in its old place.
  BoolStyle = BoolWordStyle::NetDa;
  EXPECT_EQ(IniWriteBool("A", "on", true, Dos("t.ini")), 0);
  // Put back at once, because later cases would otherwise write their booleans in the other words.
  BoolStyle = BoolWordStyle::NoYes;
  EXPECT_EQ(IniReadStr("A", "on", "", Dos("t.ini")), "да"_s);
}

TEST_F(IniTest, AnEmptyFileNameIsTheProgramsOwnIni) {
  // Derived from the program path given in SetUp, with the extension INI.
  EXPECT_EQ(ProgramIniName(), "D:\\prog\\PLOTIX.INI"_s);
  EXPECT_EQ(IniWriteStr("User", "INI file", "x.ini", ""), 0);
  EXPECT_EQ(Read("PLOTIX.INI"), (Lines{"[User]", "INI file=x.ini"}));
  EXPECT_EQ(IniReadStr("user", "ini FILE", "", ""), "x.ini"_s);
}

TEST_F(IniTest, ABufferedFileChangesInMemoryOnly) {
  Write("SAVE/standard.ini", {"[VMM]", "UseXMS=Yes"});
  // From here until TextBufClose, reads and writes of this file go to the buffer. The file is
  // found there by name without regard to letter case, which the differently spelled name below
  // checks.
  ASSERT_EQ(util::TextBufOpen("D:\\prog\\SAVE\\standard.ini", util::OF_CREATE), 0);
  const ShortString other_case = "d:\\PROG\\save\\STANDARD.INI";
  EXPECT_EQ(IniWriteStr("VMM", "UseXMS", "No", other_case), 0);
  EXPECT_EQ(IniWriteStr("Fonts", "Menu", "1", other_case), 0);
  EXPECT_EQ(IniReadStr("VMM", "UseXMS", "", other_case), "No"_s);
  EXPECT_EQ(Read("SAVE/standard.ini"), (Lines{"[VMM]", "UseXMS=Yes"}));  // the disk as it was
  // Closing is what brings both changes to the disk: the replaced value and the new section with
  // its blank line.
  EXPECT_EQ(util::TextBufClose("D:\\prog\\SAVE\\standard.ini"), 0);
  EXPECT_EQ(Read("SAVE/standard.ini"), (Lines{"[VMM]", "UseXMS=No", "", "[Fonts]", "Menu=1"}));
}

// The loop uses up the heap until less than kTbMinHeap is free. With kTbMinHeap + 100 bytes
// available it asks for 101, just enough to fall below the limit. A request cannot exceed the
// largest free block, so a divided heap takes several passes.
TEST_F(IniTest, AFileThatCouldNotBeReadIsNotReplaced) {
  Write("t.ini", {"[A]", "x=1", "", "[B]", "y=2"});
  // Below the free memory reading needs.
  while (platform::MemAvail() >= util::kTbMinHeap)
    platform::GetMem(std::min(platform::MaxAvail(), platform::MemAvail() - util::kTbMinHeap + 1));
  // A write has to load the old lines first. If that fails it must give up before touching the
  // file, or the entries it could not read would be lost.
  EXPECT_EQ(IniWriteStr("A", "x", "2", Dos("t.ini")), util::kTbLowMemory);
  EXPECT_EQ(Read("t.ini"), (Lines{"[A]", "x=1", "", "[B]", "y=2"}));
}

// Directories missing on the way to the target are created. A missing source gives the load error
// and leaves no empty target behind.
TEST_F(IniTest, CopyFile) {
  Write("a.ini", {"[A]", "Ключ=значение", ""});
  EXPECT_EQ(IniCopyFile(Dos("a.ini"), Dos("new\\sub\\b.ini")), 0);
  EXPECT_EQ(Read("new/sub/b.ini"), (Lines{"[A]", "Ключ=значение", ""}));
  EXPECT_EQ(IniCopyFile(Dos("missing.ini"), Dos("c.ini")), -CodeNumber(ErrorCode::FileNotFound));
  EXPECT_FALSE(fs::exists(Host("c.ini")));
}

// ---- LocateIni ----

class LocateIniTest : public IniTest {
 protected:
  // Logs this workstation in as login on a fresh spool directory.
  void LogIn(const char* login) {
    // Lies inside the machine's directory, so it is new for every case.
    spool_ = root_ / "spool";
    shell_ = platform::NetShell::Attach(spool_.string(), ShortString::FromUtf8(login));
    ASSERT_NE(shell_, nullptr);
    // The global holds a plain pointer to the object that shell_ owns, so shell_ must outlive it.
    platform::SetCurrentNetShell(shell_.get());
    NetShellVersion = NetGetShellVersion();
  }
  // Order matters: the global pointer is cleared before its shell is destroyed, and the shell
  // gives its connection back while the machine and its spool directory are still there.
  void TearDown() override {
    platform::SetCurrentNetShell(nullptr);
    shell_.reset();
    IniTest::TearDown();
  }
  fs::path spool_;
  // Owns the login; null in the cases that never call LogIn.
  std::unique_ptr<platform::NetShell> shell_;
};

// Neither a missing program INI nor one without a user section is an error: the name asked for
// comes back unchanged.
TEST_F(LocateIniTest, WithoutAnIniOfItsOwnTheRequestedName) {
  EXPECT_EQ(LocateIni(Dos("SAVE\\standard.ini")), Dos("SAVE\\standard.ini"));
  Write("PLOTIX.INI", {"[Other]", "x=1"});
  EXPECT_EQ(LocateIni(Dos("SAVE\\standard.ini")), Dos("SAVE\\standard.ini"));
}

TEST_F(LocateIniTest, AnExistingFileForTheLoggedInUser) {
  LogIn("ANNA");
  Write("PLOTIX.INI", {"[Пользователь]", "Файл конфигурации=%MOTHER_DIR\\users\\%login_name.ini"});
  Write("users/ANNA.ini", {"[A]"});
  EXPECT_EQ(LocateIni(Dos("SAVE\\standard.ini")), Dos("users\\ANNA.ini"));
}

// The keys are tried in the order no number, 0, 1, and one chain may mix the Russian and English
// spellings. At first neither a nor b has the file, so number 1 supplies c; once b has it, number
// 0 comes first and wins. Existence is enough, the files may be empty.
TEST_F(LocateIniTest, TheFirstExistingNameOfTheNumberedKeys) {
  LogIn("ANNA");
  Write("PLOTIX.INI", {"[Пользователь]", "Файл конфигурации=%MOTHER_DIR\\a\\%LOGIN_NAME.ini",
                       "Файл конфигурации0=%MOTHER_DIR\\b\\%LOGIN_NAME.ini", "", "[User]",
                       "INI file1=%MOTHER_DIR\\c\\%LOGIN_NAME.ini"});
  Write("c/ANNA.ini", {});
  EXPECT_EQ(LocateIni(Dos("std.ini")), Dos("c\\ANNA.ini"));  // through the English key
  Write("b/ANNA.ini", {});
  EXPECT_EQ(LocateIni(Dos("std.ini")), Dos("b\\ANNA.ini"));
}

// Pass one looks for a file that exists; pass two settles for the first name whose directory could
// take a new one.
TEST_F(LocateIniTest, ANumberMissingInTheChainEndsIt) {
  Write("PLOTIX.INI", {"[User]", "INI file=%MOTHER_DIR\\a.ini", "INI file1=%MOTHER_DIR\\b.ini"});
  Write("b.ini", {});                                  // behind the missing "INI file0"
  EXPECT_EQ(LocateIni(Dos("std.ini")), Dos("a.ini"));  // pass two: its directory takes files
}

TEST_F(LocateIniTest, WithoutALoginNameTheTextINIThenTheRequestedName) {
  Write("PLOTIX.INI", {"[Пользователь]", "Файл конфигурации=%MOTHER_DIR\\u\\%LOGIN_NAME.ini"});
  fs::create_directories(Host("u"));
  // Pass one looks for "INI" in the name's place; nothing is there, so pass two puts the
  // requested name there.
  EXPECT_EQ(LocateIni("std"), Dos("u\\std.ini"));
  // Now pass one succeeds, so the requested name is no longer used.
  Write("u/INI.ini", {});
  EXPECT_EQ(LocateIni("std"), Dos("u\\INI.ini"));
}

// No proposed file exists, so pass two decides. "missing" has no directory, "plain" is a file, and
// "rw" is the first that can be written to. The result is a name only: boris.ini itself is not
// created.
TEST_F(LocateIniTest, PassTwoTakesTheFirstWritableDirectory) {
  LogIn("boris");
  Write("PLOTIX.INI", {"[User]", "INI file=%MOTHER_DIR\\missing\\%LOGIN_NAME.ini",
                       "INI file0=%MOTHER_DIR\\plain\\%LOGIN_NAME.ini",
                       "INI file1=%MOTHER_DIR\\rw\\%LOGIN_NAME.ini"});
  Write("plain", {});  // a file, where the name wants a directory
  fs::create_directories(Host("rw"));
  EXPECT_EQ(LocateIni(Dos("std.ini")), Dos("rw\\boris.ini"));
  EXPECT_TRUE(fs::is_empty(Host("rw")));  // the test of the directory leaves nothing there
  fs::remove(Host("rw"));
  EXPECT_EQ(LocateIni(Dos("std.ini")), Dos("std.ini"));  // nowhere to write: the requested name
}

}  // namespace
