// The result table written to a file and to the printer device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Commands.h"
#include "app/Network.h"
#include "app/ResultTable.h"
#include "app/Schedule.h"
#include "platform/dos/Dos.h"
#include "support/ProgramMachine.h"
#include "support/RunSupport.h"
#include "util/LinkList.h"

namespace {

namespace fs = std::filesystem;

using e2e::Slurp;

// The reviewed sample table of the batch mode, as the program writes it: CP866, CR LF.
std::string SampleTableCp866() {
  // A sample file that cannot be opened yields an empty string here, not a failure, so a caller
  // needs its own check that something was read.
  std::ifstream in(SAMPLE_TABLE);
  std::string line, out;
  // getline drops the line feed, so the CR LF pair is put on each line after its change from UTF-8
  // to CP866.
  while (std::getline(in, line))
    out += ShortString::FromUtf8(line).Bytes() + "\r\n";
  return out;
}

class TableOutputTest : public e2e::ProgramMachineTest {
 protected:
  void SetUp() override {
    e2e::MachineOptions machine;
    machine.last = "files";
    machine.input = e2e::MachineInput::kNone;
    StartMachine(machine);
    platform::IOResult();
    app::CurrentNetwork().Reset();
    app::OutputName = app::kAnyFile;
  }
  void TearDown() override {
    if (app::ResultLines != nullptr) util::ListFree(app::ResultLines);
    unsetenv("PLOTIX_PRINTER");
    platform::IOResult();
    ProgramMachineTest::TearDown();
  }
  void ComputeSample() {
    app::Network& net = app::CurrentNetwork();
    net.ClearDurations();
    net.LoadSampleNetwork();
    ASSERT_TRUE(app::ComputeSchedule(net));
  }
};

TEST_F(TableOutputTest, FileHoldsTheBatchTableInCp866WithCrLf) {
  ComputeSample();
  app::CurrentNetwork().DemoMode = true;
  const fs::path file = dir_ / "table.txt";
  std::ofstream(file) << "an older and longer content that must not survive the writing of the table\n";
  app::OutputName = ShortString::FromUtf8(file.string());
  app::ProduceTable(true);
  const std::string expected = SampleTableCp866();
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 21);
  EXPECT_EQ(Slurp(file), expected);
  EXPECT_FALSE(app::CurrentNetwork().DemoMode);
}

TEST_F(TableOutputTest, PrinterDeviceGetsTheSameLines) {
  ComputeSample();
  const fs::path printer = dir_ / "printer.out";
  setenv("PLOTIX_PRINTER", printer.c_str(), 1);
  app::OutputName = app::kPrinterName;
  app::ProduceTable(true);
  EXPECT_EQ(Slurp(printer), SampleTableCp866());
}

// A table longer than the program holds as lines goes out line by line: the file and the
// printer get the same CP866 lines with CR LF, and none of it is kept in the heap.
TEST_F(TableOutputTest, ALongTableIsWrittenLineByLineToFilesAndThePrinter) {
  ComputeSample();
  app::ProduceTable(true);  // the sample's lines held from before
  ASSERT_NE(app::ResultLines, nullptr);
  app::Network& net = app::CurrentNetwork();
  net.ClearDurations();
  for (int i = 0; i < 400; ++i) {
    app::Work& w = net.Enter(i, i + 1);
    w.Duration = 1 + i % 7;
    w.Workers = 2;
  }
  ASSERT_TRUE(app::ComputeSchedule(net));
  ASSERT_FALSE(app::TableHeldAsLines(net));
  const fs::path file = dir_ / "long.txt";
  app::OutputName = ShortString::FromUtf8(file.string());
  app::ProduceTable(true);
  EXPECT_EQ(util::ListCount(app::ResultLines), 0);
  const fs::path printer = dir_ / "printer.out";
  setenv("PLOTIX_PRINTER", printer.c_str(), 1);
  app::OutputName = app::kPrinterName;
  app::ProduceTable(true);
  const std::string written = Slurp(file);
  EXPECT_EQ(Slurp(printer), written);
  std::istringstream lines(written);
  int n = 0;
  for (std::string line; std::getline(lines, line);) {
    ++n;
    EXPECT_EQ(line, app::TableLine(net, n).Bytes() + "\r") << n;
  }
  EXPECT_EQ(n, 406);
  // The line before the closing one is the last work's.
  EXPECT_EQ(app::TableLine(net, 405).ToUtf8().substr(0, 15), "║399│400│");
}

TEST_F(TableOutputTest, NothingIsWrittenWithoutValidResults) {
  ComputeSample();
  app::CurrentNetwork().ResultsValid = false;
  app::CurrentNetwork().DemoMode = true;
  const fs::path file = dir_ / "table.txt";
  app::OutputName = ShortString::FromUtf8(file.string());
  app::ProduceTable(true);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(app::CurrentNetwork().DemoMode);
  const fs::path printer = dir_ / "printer.out";
  setenv("PLOTIX_PRINTER", printer.c_str(), 1);
  app::OutputName = app::kPrinterName;
  app::ProduceTable(true);
  EXPECT_FALSE(fs::exists(printer));
}

}  // namespace
