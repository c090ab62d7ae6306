#pragma once
// What the command line says about the program itself: the usage text of --help and -h, the
// version of --version, and the test that a word is a switch of the interactive program, for
// the warning about the others. Every option, switch and environment setting of the program
// is listed here, once.
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The usage: the interactive program and its switches, the batch mode, the network message,
// the environment settings, and where this copy of the program keeps its files. UTF-8.
std::string UsageText();
// "plotix 1.11" and a line of what it is. UTF-8.
std::string VersionText();

// True for a switch of the interactive program (DEMO, /NoHalt, /CC3, ...; letter case does
// not matter).
bool IsProgramSwitch(std::string_view word);

// The warning lines for the words of args (the command line after the program's name) that
// the interactive program does not know; it starts without them. Words within one argument
// are separated by blanks and tabs, as the switches are read.
std::vector<std::string> UnknownWordWarnings(const std::vector<std::string_view>& args);

// The first word of args (read as UnknownWordWarnings reads them) that begins with "--" and
// is none of the program's options, matched exactly (GNU style: "--Batch" is not "--batch");
// empty when there is none. Such a word is a mistyped option: the program does not start.
std::string UnknownLongOption(const std::vector<std::string_view>& args);

// --help, -h and --version: prints the usage or the version to standard output and answers
// the exit code (0); -1 when args ask for neither.
int RunInfoOptions(const std::vector<std::string_view>& args);

}  // namespace app
