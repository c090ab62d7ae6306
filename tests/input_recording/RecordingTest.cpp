// Keystroke recording and playback, the stopwatch and BigArray, in the process: the machine's
// virtual clock moves only when the test lets time pass, so pauses come out exact.
#include "input/Recording.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/clock/Clock.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/runtime/Runtime.h"
#include "platform/xms/XmsDriver.h"
#include "support/Machine.h"
#include "support/Run.h"
#include "util/FilesPaths.h"

namespace fs = std::filesystem;
using namespace input;

namespace {

// A pause is in milliseconds and precedes its key. Keys without a character have negative codes:
// F10 is -68.
struct Event {
  int key;
  unsigned pause;
  bool operator==(const Event&) const = default;
};
// EXPECT_EQ on vectors of events prints their elements through this operator when the comparison
// fails.
std::ostream& operator<<(std::ostream& o, const Event& e) {
  return o << "{" << e.key << ", " << e.pause << "}";
}

// The file format written out by hand: key low, key high, pause low, pause high.
std::vector<Event> ReadEvents(const fs::path& p) {
  const std::string text = e2e::Slurp(p);
  const std::vector<unsigned char> b(text.begin(), text.end());
  std::vector<Event> events;
  for (std::size_t i = 0; i + 4 <= b.size(); i += 4)
    events.push_back(
        {static_cast<std::int16_t>(b[i] | b[i + 1] << 8), static_cast<unsigned>(b[i + 2] | b[i + 3] << 8)});
  return events;
}
void WriteEvents(const fs::path& p, const std::vector<Event>& events, const std::string& tail = "") {
  std::ofstream out(p, std::ios::binary);
  for (const Event& e : events) {
    const unsigned k = static_cast<std::uint16_t>(e.key);
    const char rec[4] = {static_cast<char>(k & 0xFF), static_cast<char>(k >> 8),
                         static_cast<char>(e.pause & 0xFF), static_cast<char>(e.pause >> 8)};
    out.write(rec, 4);
  }
  out << tail;
}

// Start hooks Observe into KeyObserver, so this list shows which keys the recorder or the player
// passed on, in their order.
std::vector<KeyCode> Observed;
void Observe(KeyCode k) {
  Observed.push_back(k);
}
// Counts the calls of the PlaybackEnd hook, which tells a playback that ran out of events from one
// that was stopped by hand.
int PlaybackEnds = 0;
void CountEnd() {
  ++PlaybackEnds;
}

class RecordingTest : public e2e::MachineTest {
 protected:
  // The input modules and those below them on the machine fixture, with no input source; the
  // test's own key filter, observer and end of playback.
  void Start(std::uint32_t heap = 400000, int xms_kb = 1024) {
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    e2e::MachineOptions machine;
    machine.heap = heap;
    machine.xms_kb = xms_kb;
    machine.input = e2e::MachineInput::kNone;
    machine.program = "PLOTIX";
    machine.modules = {
        {"files", util::InitFilesPaths, util::StopFilesPaths},
        {"exits", errors::InitExitChain, errors::StopExitChain},
        {"xms", memory::XmsInit, memory::StopXms},
        {"vmm",
         [] {
           errors::ErrorLogOn = false;
           memory::MemPolicy = memory::MemoryPolicy::ExtendedAllowed;
           memory::HaltOnMemError = false;
           memory::MsgOnMemError = false;
           memory::InitVMM();
         },
         memory::StopVMM},
        {"recording", InitRecording, StopRecording},
        {"keyboard", InitKeyboard, StopKeyboard},
    };
    StartMachine(machine);
    KeyClickOn = false;
    KeyFilter = [](KeyCode k) { return k; };
    Observed.clear();
    KeyObserver = Observe;
    PlaybackEnds = 0;
    PlaybackEnd = CountEnd;
  }
  void TearDown() override {
    MachineTest::TearDown();
    unsetenv("TZ");
    tzset();
  }
  // The DOS name of a file of the test's temporary directory.
  ShortString Dos(const fs::path& p) { return platform::DosPathOf(p.string()); }
  fs::path Temp(const char* name) { return dir_ / "tmp" / name; }

  // The blocks of the memory manager as (size, tag) in creation order.
  static std::vector<std::pair<unsigned, std::string>> Blocks() {
    // The lists of util count from 1. The tag is taken as exactly four characters, without relying
    // on a terminating zero.
    std::vector<std::pair<unsigned, std::string>> v;
    for (std::int32_t i = 1; i <= util::ListCount(memory::BlockList); ++i) {
      auto* b = static_cast<memory::VMMBlock*>(util::ListGet(memory::BlockList, i));
      v.emplace_back(b->size, std::string(reinterpret_cast<const char*>(b->tag), 4));
    }
    return v;
  }

};

// --- BigArray ---------------------------------------------------------------------------------

struct LayoutCase {
  // Becomes the last part of the test's name, where GoogleTest accepts letters, digits and
  // underscores.
  const char* name;
  std::int32_t rows, columns;
  std::uint16_t size;
  // The expected size and tag of each block in order; the last block is tagged LArL, those before
  // it LArr. For 40000 elements of 3 bytes, 51200 div 3 is 17066 to a block, or 51198 bytes; two
  // such blocks leave 5868 elements, or 17604 bytes.
  std::vector<std::pair<unsigned, std::string>> blocks;
};

// Blocks of at most 51200 bytes, each holding 51200 div size elements; the last one the rest.
const LayoutCase kLayouts[] = {
    {"one_full_block", 1, 12800, 4, {{51200, "LArL"}}},
    {"full_and_four_bytes", 1, 12801, 4, {{51200, "LArr"}, {4, "LArL"}}},
    {"two_full_blocks", 1, 25600, 4, {{51200, "LArr"}, {51200, "LArL"}}},
    {"odd_element_size", 1, 40000, 3, {{51198, "LArr"}, {51198, "LArr"}, {17604, "LArL"}}},
    {"rows_times_columns", 3, 5000, 8, {{51200, "LArr"}, {51200, "LArr"}, {17600, "LArL"}}},
    {"element_above_the_limit", 1, 2, 60000, {{60000, "LArr"}, {60000, "LArL"}}},
    {"empty", 1, 0, 4, {}},
};

class BigArrayLayout : public RecordingTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(BigArrayLayout, MakesTheBlocksTheSizeAsks) {
  Start(400000, 16384);
  const LayoutCase& c = GetParam();
  BigArrayRec* a = nullptr;
  // An array with zero columns is still created, as the case "empty" expects: a non-null array
  // with no blocks.
  BigArrayNew(a, c.rows, c.columns, c.size);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Blocks(), c.blocks);
  EXPECT_EQ(util::ListCount(a->blocks), static_cast<std::int32_t>(c.blocks.size()));
  // The pointer is passed by reference and comes back null, and the blocks leave the memory
  // manager's list with it.
  BigArrayFree(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(util::ListCount(memory::BlockList), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BigArrayLayout, testing::ValuesIn(kLayouts),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The arithmetic is unsigned, so it wraps without undefined behaviour. The column's multiplier is
// odd, so columns of one row get different values, also when just the low 24 bits are kept, and an
// element read from the wrong slot shows up.
std::uint32_t Pattern(std::int32_t row, std::int32_t column) {
  return static_cast<std::uint32_t>(row) * 2654435761u ^ static_cast<std::uint32_t>(column) * 40503u;
}

TEST_F(RecordingTest, BigArrayKeepsEveryElementAcrossBlockBoundaries) {
  Start();
  // 3-byte elements: 17066 to a block, so elements straddle no block but slots do not align.
  BigArrayRec* a = nullptr;
  BigArrayNew(a, 2, 20000, 3);
  ASSERT_NE(a, nullptr);
  for (std::int32_t r = 1; r <= 2; ++r)
    for (std::int32_t c = 1; c <= 20000; ++c) {
      const std::uint32_t v = Pattern(r, c);
      // The array takes as many bytes as its element size from the address, here the low three of
      // v on a little-endian machine.
      BigArrayPut(a, r, c, &v);
    }
  // Backwards, so that every block change goes through the cache the other way too.
  int wrong = 0;
  for (std::int32_t r = 2; r >= 1; --r)
    for (std::int32_t c = 20000; c >= 1; --c) {
      // Preset to all ones so that the top byte tells whether the read touched more than the three
      // bytes of the element: it must still be 0xFF afterwards.
      std::uint32_t v = 0xFFFFFFFF;
      BigArrayGet(a, r, c, &v);
      if ((v & 0xFFFFFF) != (Pattern(r, c) & 0xFFFFFF) || (v >> 24) != 0xFF) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // Row 1 column 17066 is the last slot of block 1, column 17067 the first of block 2.
  const std::uint32_t last = 0x0A0B0C, first = 0x0D0E0F;
  BigArrayPut(a, 1, 17066, &last);
  BigArrayPut(a, 1, 17067, &first);
  // Zero here, so the fourth byte, which a 3-byte read leaves alone, does not disturb the
  // comparison with the whole number.
  std::uint32_t got = 0;
  BigArrayGet(a, 1, 17066, &got);
  EXPECT_EQ(got, last);
  got = 0;
  BigArrayGet(a, 1, 17067, &got);
  EXPECT_EQ(got, first);
  BigArrayFree(a);
}

TEST_F(RecordingTest, BigArrayCacheKeepsTheLastBlockLocked) {
  Start();
  BigArrayRec* a = nullptr;
  BigArrayNew(a, 1, 30000, 4);
  ASSERT_NE(a, nullptr);
  // The list entries point to handles, so the handle is copied out before it is given to the
  // memory manager.
  const VMMHandle h1 = *static_cast<VMMHandle*>(util::ListGet(a->blocks, 1));
  const VMMHandle h2 = *static_cast<VMMHandle*>(util::ListGet(a->blocks, 2));
  const std::uint32_t v = 7;
  BigArrayPut(a, 1, 1, &v);
  EXPECT_EQ(a->cached_block, 1);
  EXPECT_FALSE(memory::IsSwappable(h1));
  // With 4-byte elements a block holds 12800, so element 12801 is the first of block 2. The change
  // of block has to release block 1, or blocks would stay locked one after another and could no
  // longer be swapped out.
  BigArrayPut(a, 1, 12801, &v);
  EXPECT_EQ(a->cached_block, 2);
  EXPECT_TRUE(memory::IsSwappable(h1));
  EXPECT_FALSE(memory::IsSwappable(h2));
  BigArrayFree(a);
}

struct SwapCase {
  const char* name;
  // Zero means no extended memory, which leaves the swap files on disk as the place to go.
  int xms_kb;
  std::uint8_t kind_out;  // where the blocks go that do not fit the heap
};

class BigArraySwap : public RecordingTest, public testing::WithParamInterface<SwapCase> {};

// A heap that holds one 51200-byte block beside the memory manager's reserve: the blocks
// live in swap files or extended memory, and every change of block swaps one in and one out.
TEST_P(BigArraySwap, ElementsSurviveSwapping) {
  Start(190000, GetParam().xms_kb);
  BigArrayRec* a = nullptr;
  BigArrayNew(a, 1, 51200, 4);  // four full blocks, 200 KB
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(util::ListCount(a->blocks), 4);
  // Round robin over the blocks: every access changes block.
  for (std::int32_t i = 0; i < 12800; i += 97)
    for (std::int32_t b = 0; b < 4; ++b) {
      // The element with the same position in each block: for i = 97 these are 98, 12898, 25698
      // and 38498. The step of 97 samples 132 positions per block and keeps the number of swaps
      // down.
      const std::int32_t c = b * 12800 + i + 1;
      const std::uint32_t v = Pattern(1, c);
      BigArrayPut(a, 1, c, &v);
    }
  // One block found in the expected store is enough. Which of them are out at this moment depends
  // on the accesses just made.
  bool swapped_out = false;
  for (std::int32_t b = 1; b <= 4; ++b) {
    VMMHandle h = *static_cast<VMMHandle*>(util::ListGet(a->blocks, b));
    if (memory::FindBlock(h)->kind == GetParam().kind_out) swapped_out = true;
  }
  EXPECT_TRUE(swapped_out);
  int wrong = 0;
  for (std::int32_t i = 0; i < 12800; i += 97)
    for (std::int32_t b = 3; b >= 0; --b) {
      const std::int32_t c = b * 12800 + i + 1;
      std::uint32_t v = 0;
      BigArrayGet(a, 1, c, &v);
      if (v != Pattern(1, c)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // Checked while the array still exists, before BigArrayFree gives up its blocks.
  if (GetParam().kind_out == memory::mkDisk) {
    const fs::path swap = platform::HostPath(util::ListGetStr(memory::SwapDirs, 1));
    EXPECT_FALSE(fs::is_empty(swap));  // the swap files of the blocks
  }
  BigArrayFree(a);
  EXPECT_EQ(util::ListCount(memory::BlockList), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, BigArraySwap,
                         testing::Values(SwapCase{"disk", 0, memory::mkDisk},
                                         SwapCase{"xms", 4096, memory::mkXMS}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(RecordingTest, BigArrayIndexOutsideIsRangeError) {
  Start();
  BigArrayRec* a = nullptr;
  BigArrayNew(a, 2, 100, 4);
  ASSERT_NE(a, nullptr);
  std::uint32_t v = 0;
  // EXPECT_EXIT runs the call in a child process, so the parent's array survives for the checks
  // below. Exit code 201 is the range error. In a 2 by 100 array these calls ask for elements 201,
  // 201 and 0 of 200.
  EXPECT_EXIT(BigArrayGet(a, 3, 1, &v), testing::ExitedWithCode(201), "");
  EXPECT_EXIT(BigArrayPut(a, 2, 101, &v), testing::ExitedWithCode(201), "");
  EXPECT_EXIT(BigArrayGet(a, 1, 0, &v), testing::ExitedWithCode(201), "");
  // Inside rows x columns a column past the row's end is the next row's element.
  const std::uint32_t w = 55;
  // Row 1 column 101 and row 2 column 1 are both element 101, counted through the rows.
  BigArrayPut(a, 1, 101, &w);
  BigArrayGet(a, 2, 1, &v);
  EXPECT_EQ(v, 55u);
  BigArrayFree(a);
}

TEST_F(RecordingTest, BigArrayNilAndShortHeap) {
  Start(120000, 0);
  BigArrayRec* a = nullptr;
  std::uint32_t v = 9;
  // A null array is accepted by reading and by freeing; v keeps its 9.
  BigArrayGet(a, 1, 1, &v);  // nothing happens
  EXPECT_EQ(v, 9u);
  BigArrayFree(a);
  BigArrayNew(a, -1, 10, 4);
  EXPECT_EQ(a, nullptr);
  BigArrayNew(a, 1, 10, 0);
  EXPECT_EQ(a, nullptr);
  // No room for the descriptors of 60000 blocks: nothing is left behind.
  BigArrayNew(a, 1, 60000 * 12800, 4);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(util::ListCount(memory::BlockList), 0);
}

// --- Stopwatch ----------------------------------------------------------------------------

// Makes the local time of day now h:m:s (the virtual clock keeps its place; the zone moves).
void SetLocalTime(int h, int m, int s) {
  // The time is read with the zone at UTC first, so that the offset is computed from a known base
  // and not from a zone set by an earlier call.
  setenv("TZ", "UTC0", 1);
  tzset();
  const platform::DosTime t = platform::GetTime();
  const int utc = t.hour * 3600 + t.minute * 60 + t.second;
  // The remainder of a negative number is negative in C++, hence the second round. At 10:00:00 UTC
  // with 23:59:59 wanted, 36000 - 86399 is -50399, which becomes 36001 seconds, or PLX+10:00:01.
  // Hundredths are not adjusted, so the local time is right to the second.
  const int offset = ((utc - (h * 3600 + m * 60 + s)) % 86400 + 86400) % 86400;  // west of UTC
  char tz[40];
  std::snprintf(tz, sizeof tz, "PLX+%02d:%02d:%02d", offset / 3600, offset / 60 % 60, offset % 60);
  setenv("TZ", tz, 1);
  tzset();
}

TEST_F(RecordingTest, StopwatchCountsSecondsSinceTheMark) {
  Start();
  Real mark;
  EXPECT_EQ(Stopwatch(mark, true).ToDouble(), 0.0);
  const platform::DosTime t = platform::GetTime();
  EXPECT_NEAR(mark.ToDouble(), t.hour * 3600 + t.minute * 60 + t.second + t.hundredths / 100.0, 1e-4);
  platform::Delay(1500);
  // The clock reads in hundredths, so a difference of two readings may be off by one step of 0.01.
  EXPECT_NEAR(Stopwatch(mark, false).ToDouble(), 1.5, 0.011);
  platform::Delay(500);
  EXPECT_NEAR(Stopwatch(mark, false).ToDouble(), 2.0, 0.011);  // the mark stays
}

TEST_F(RecordingTest, StopwatchGoesNegativeAcrossMidnightAndWaitsGoOn) {
  Start();
  SetLocalTime(23, 59, 59);
  Real mark;
  Stopwatch(mark, true);
  platform::Delay(2000);
  // Two seconds after 23:59:59 the time of day is about 1 second, and 1 - 86399 is -86398: the
  // stopwatch subtracts times of day and does not correct for the new day.
  EXPECT_LT(Stopwatch(mark, false).ToDouble(), -86000.0);
  // A wait that spans midnight still lasts what it was asked to.
  SetLocalTime(23, 59, 59);
  const std::uint64_t before = platform::MsNow();
  WaitMs(3000);
  EXPECT_EQ(platform::MsNow() - before, 3000u);
}

TEST_F(RecordingTest, WaitMsLastsTheTimeInClockSteps) {
  Start();
  // From no wait at all to the largest value the 16-bit parameter can carry.
  for (unsigned ms : {0u, 10u, 500u, 1234u, 65535u}) {
    const std::uint64_t before = platform::MsNow();
    WaitMs(static_cast<std::uint16_t>(ms));
    const std::uint64_t waited = platform::MsNow() - before;
    EXPECT_GE(waited, ms);
    EXPECT_LT(waited, ms + 10) << ms;  // the clock reads in hundredths
  }
}

// --- Recording ----------------------------------------------------------------------------

TEST_F(RecordingTest, RecordsKeysWithTheirPauses) {
  Start();
  // Noon, so that the 200 seconds of pauses below never span midnight (a pause across it is
  // stored as none), whenever the test runs.
  SetLocalTime(12, 0, 0);
  const fs::path file = Temp("plotix.dem");
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  EXPECT_EQ(KeyMode, kKeysRecording);
  EXPECT_EQ(Demo.limit, 9000);
  struct Typed {
    unsigned wait;
    KeyCode key;
    unsigned pause;
  };
  // The first pause counts from the start; above 63 seconds is 63000.
  const Typed typed[] = {{500, 'a', 500},     {500, -68, 500},    {0, 13, 0},         {1230, -45, 1230},
                         {63000, 'z', 63000}, {70000, 27, 63000}, {65535, 'q', 63000}};
  std::vector<Event> expected;
  for (const Typed& t : typed) {
    platform::Delay(t.wait);
    RecordKey(t.key);
    expected.push_back({t.key, t.pause});
  }
  EXPECT_EQ(Demo.counter, 7);
  FinishDemo();
  EXPECT_EQ(ReadEvents(file), expected);
  EXPECT_EQ(fs::file_size(file), 7u * 4);
  EXPECT_EQ(Observed, (std::vector<KeyCode>{'a', -68, 13, -45, 'z', 27, 'q'}));
  EXPECT_EQ(KeyMode, kKeysNormal);
  EXPECT_EQ(Demo.events, nullptr);
  EXPECT_EQ(DemoFile, ShortString());
}

TEST_F(RecordingTest, RecordsWhatGetKeyDeliversAfterTheFilter) {
  Start();
  const fs::path file = Temp("plotix.dem");
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  KeyFilter = [](KeyCode k) { return k == 'a' ? KeyCode{'b'} : k; };
  platform::TypeKey(0x1E, false, 0, 'a');  // a
  // The time passes between typing and fetching the key and still counts in full, so the pause is
  // measured when GetKey delivers the key.
  platform::Delay(300);
  EXPECT_EQ(GetKey(), 'b');
  platform::TypeKey(0x44, false, 0);  // F10
  platform::Delay(120);
  EXPECT_EQ(GetKey(), -68);
  FinishDemo();
  EXPECT_EQ(ReadEvents(file), (std::vector<Event>{{'b', 300}, {-68, 120}}));
}

TEST_F(RecordingTest, KeepsNineThousandKeys) {
  Start();
  const fs::path file = Temp("plotix.dem");
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  for (int i = 0; i < 9005; ++i)
    RecordKey(static_cast<KeyCode>(1 + i % 255));
  EXPECT_EQ(Demo.counter, 9000);
  FinishDemo();
  const std::vector<Event> events = ReadEvents(file);
  ASSERT_EQ(events.size(), 9000u);
  EXPECT_EQ(events[8999].key, 1 + 8999 % 255);
  EXPECT_EQ(Observed.size(), 9000u);
}

TEST_F(RecordingTest, APauseAcrossMidnightIsStoredAsNone) {
  Start();
  SetLocalTime(23, 59, 50);
  const fs::path file = Temp("plotix.dem");
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  platform::Delay(400);
  RecordKey('a');
  platform::Delay(20000);  // 00:00:10.4 now
  RecordKey('b');
  platform::Delay(600);
  RecordKey('c');
  FinishDemo();
  // From 'a' to 'b' the time of day falls by some 86380 seconds, and that negative pause is stored
  // as 0. The mark is renewed at 'b' all the same, so 'c' gets its true 600.
  EXPECT_EQ(ReadEvents(file), (std::vector<Event>{{'a', 400}, {'b', 0}, {'c', 600}}));
}

TEST_F(RecordingTest, KeysOutsideRecordingAreNotKept) {
  Start();
  RecordKey('a');
  EXPECT_EQ(Demo.counter, 0);
  EXPECT_TRUE(Observed.empty());
  const fs::path file = Temp("plotix.dem");
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  RecordKey('x');
  // A second start begins afresh.
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  RecordKey('y');
  FinishDemo();
  ASSERT_EQ(ReadEvents(file).size(), 1u);
  EXPECT_EQ(ReadEvents(file)[0].key, 'y');
}

TEST_F(RecordingTest, OtherModesStopEverything) {
  Start();
  ASSERT_TRUE(StartDemo(Dos(Temp("plotix.dem")), kDemoRecord));
  RecordKey('x');
  EXPECT_FALSE(StartDemo(Dos(Temp("plotix.dem")), 3));
  EXPECT_EQ(KeyMode, kKeysNormal);
  EXPECT_EQ(Demo.events, nullptr);
  EXPECT_EQ(util::ListCount(memory::BlockList), 0);
  FinishDemo();
  EXPECT_FALSE(fs::exists(Temp("plotix.dem")));
}

TEST_F(RecordingTest, AFileThatCannotBeCreatedIsNotWritten) {
  Start();
  const fs::path file = dir_ / "missing" / "plotix.dem";
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  RecordKey('x');
  FinishDemo();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(platform::PendingIOResult(), ErrorCode::Ok);
  // The recording is still there: the state was left as it was.
  EXPECT_EQ(KeyMode, kKeysRecording);
  EXPECT_EQ(Demo.counter, 1);
}

TEST_F(RecordingTest, StandardFileIsInTheTemporaryDirectory) {
  Start();
  EXPECT_EQ(platform::HostPath(DemoFileName()), Temp("plotix.dem").string());
}

// The temporary directory is shared: the recording is made for this user alone and never
// written through a link someone planted there.
TEST_F(RecordingTest, RecordingInASharedDirectoryIsPrivate) {
  Start();
  fs::permissions(dir_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
  const fs::path file = Temp("plotix.dem");
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  RecordKey('x');
  FinishDemo();
  struct stat st {};
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  fs::remove(file);
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, file);
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  RecordKey('y');
  FinishDemo();
  const std::string content = e2e::Slurp(target);
  EXPECT_EQ(content, "keep");
  EXPECT_TRUE(fs::is_symlink(file));
}

// --- Playback -----------------------------------------------------------------------------

TEST_F(RecordingTest, PlaysBackAtTheRecordedPace) {
  Start();
  const std::vector<Event> events = {{'a', 500}, {-68, 1230}, {13, 0}, {27, 63000}};
  WriteEvents(Temp("play.dem"), events);
  ASSERT_TRUE(StartDemo(Dos(Temp("play.dem")), kDemoPlay));
  EXPECT_EQ(Demo.limit, 4);
  std::uint64_t last = platform::MsNow();
  std::vector<Event> played;
  while (KeyReady()) {
    const KeyCode k = GetKey();
    const std::uint64_t now = platform::MsNow();
    played.push_back({k, static_cast<unsigned>(now - last)});
    last = now;
  }
  EXPECT_EQ(played, events);
  EXPECT_EQ(Observed, (std::vector<KeyCode>{'a', -68, 13, 27}));
  EXPECT_EQ(PlaybackEnds, 1);
  EXPECT_EQ(KeyMode, kKeysNormal);
}

TEST_F(RecordingTest, TimeSpentBetweenKeysCountsTowardsThePause) {
  Start();
  WriteEvents(Temp("play.dem"), {{'a', 500}, {'b', 500}, {'c', 2000}, {'d', 0}});
  ASSERT_TRUE(StartDemo(Dos(Temp("play.dem")), kDemoPlay));
  std::vector<unsigned> gaps;
  std::uint64_t last = platform::MsNow();
  while (KeyReady()) {
    GetKey();
    const std::uint64_t now = platform::MsNow();
    gaps.push_back(static_cast<unsigned>(now - last));
    last = now;
    platform::Delay(700);  // the program works on the key
  }
  // Each key comes its pause after the previous one, or at once when the work took longer.
  EXPECT_EQ(gaps, (std::vector<unsigned>{500, 700, 2000, 700}));
}

TEST_F(RecordingTest, PlaybackAcrossMidnightKeepsThePace) {
  Start();
  WriteEvents(Temp("play.dem"), {{'a', 500}, {'b', 30000}, {'c', 400}});
  // The first key comes about half a second before midnight, the second one's pause starts
  // on the other side of it.
  SetLocalTime(23, 59, 59);
  ASSERT_TRUE(StartDemo(Dos(Temp("play.dem")), kDemoPlay));
  std::vector<unsigned> gaps;
  std::uint64_t last = platform::MsNow();
  while (KeyReady()) {
    GetKey();
    const std::uint64_t now = platform::MsNow();
    gaps.push_back(static_cast<unsigned>(now - last));
    last = now;
    platform::Delay(1000);
  }
  // 'b' waits the 29000 left after one second of work. 'c' asked for 400, less than the work took,
  // and comes after 1000.
  EXPECT_EQ(gaps, (std::vector<unsigned>{500, 30000, 1000}));
}

TEST_F(RecordingTest, TypedKeysAreSwallowedAndAltXStopsAfterOneMore) {
  Start();
  WriteEvents(Temp("play.dem"), {{'a', 10}, {'b', 10}, {'c', 10}, {'d', 10}});
  ASSERT_TRUE(StartDemo(Dos(Temp("play.dem")), kDemoPlay));
  platform::TypeKey(0x10, false, 0, 'q');  // q: swallowed, playback goes on
  ASSERT_TRUE(KeyReady());
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(platform::KeysWaiting(), 0);
  ASSERT_TRUE(KeyReady());
  EXPECT_EQ(GetKey(), 'b');
  platform::TypeKey(0x2D, false, platform::kFlagAlt);  // Alt-X
  ASSERT_TRUE(KeyReady());
  EXPECT_EQ(GetKey(), 'c');  // still played
  EXPECT_EQ(KeyMode, kKeysNormal);
  EXPECT_FALSE(KeyReady());
  // A playback stopped with Alt-X is not reported through PlaybackEnd; 'd' is left unplayed.
  EXPECT_EQ(PlaybackEnds, 0);
}

TEST_F(RecordingTest, PlaybackKeyPastTheEndEndsPlayback) {
  Start();
  WriteEvents(Temp("play.dem"), {{'a', 0}});
  ASSERT_TRUE(StartDemo(Dos(Temp("play.dem")), kDemoPlay));
  EXPECT_EQ(PlaybackKey(), 'a');
  // Asked directly, without KeyReady before it, the player answers 0 once the events are used up,
  // and this call is what ends the playback.
  EXPECT_EQ(PlaybackKey(), 0);
  EXPECT_EQ(KeyMode, kKeysNormal);
  EXPECT_EQ(PlaybackEnds, 1);
}

struct LoadCase {
  const char* name;
  std::size_t records;
  std::string tail;  // bytes after the records
  // 65520 bytes are 16380 records of 4 bytes. The file with 16500 records has 66000 bytes and
  // loses the last 120 events; the one with the tail has 10 bytes and gives 2.
  std::int32_t loaded;
};

const LoadCase kLoads[] = {
    {"empty", 0, "", 0},
    {"one", 1, "", 1},
    {"a_broken_record_is_ignored", 2, "xy", 2},
    {"one_chunk", 100, "", 100},
    {"past_a_chunk", 101, "", 101},
    {"largest", 16380, "", 16380},
    {"cut_at_65520_bytes", 16500, "", 16380},
};

class PlaybackLoad : public RecordingTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(PlaybackLoad, LoadsAtMost16380Events) {
  Start();
  const LoadCase& c = GetParam();
  std::vector<Event> events;
  for (std::size_t i = 0; i < c.records; ++i)
    events.push_back({static_cast<int>(i % 500) - 250, static_cast<unsigned>(i % 7)});
  WriteEvents(Temp("play.dem"), events, c.tail);
  ASSERT_TRUE(StartDemo(Dos(Temp("play.dem")), kDemoPlay));
  EXPECT_EQ(Demo.limit, c.loaded);
  std::vector<Event> played;
  while (KeyReady())
    played.push_back({GetKey(), 0});
  ASSERT_EQ(played.size(), static_cast<std::size_t>(c.loaded));
  int wrong = 0;
  for (std::size_t i = 0; i < played.size(); ++i)
    if (played[i].key != events[i].key) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(PlaybackEnds, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, PlaybackLoad, testing::ValuesIn(kLoads),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(RecordingTest, AMissingFileIsNotPlayed) {
  Start();
  EXPECT_FALSE(StartDemo(Dos(Temp("none.dem")), kDemoPlay));
  EXPECT_EQ(KeyMode, kKeysNormal);
  EXPECT_EQ(Demo.events, nullptr);
  EXPECT_EQ(platform::PendingIOResult(), ErrorCode::Ok);
  EXPECT_FALSE(StartDemo(Dos(dir_ / "tmp"), kDemoPlay));  // a directory
  EXPECT_EQ(KeyMode, kKeysNormal);
}

TEST_F(RecordingTest, ARecordingPlaysBackAsTyped) {
  Start();
  const fs::path file = Temp("plotix.dem");
  ASSERT_TRUE(StartDemo(Dos(file), kDemoRecord));
  const std::vector<Event> typed = {{'h', 310}, {'i', 90}, {-72, 1500}, {13, 40}};
  for (const Event& e : typed) {
    platform::Delay(e.pause);
    RecordKey(static_cast<KeyCode>(e.key));
  }
  // The file has to be written before it can be played, so this must come before the second
  // StartDemo.
  FinishDemo();
  ASSERT_TRUE(StartDemo(Dos(file), kDemoPlay));
  std::vector<Event> played;
  std::uint64_t last = platform::MsNow();
  while (KeyReady()) {
    const KeyCode k = GetKey();
    // Nothing passes time between the keys here, so each gap equals the recorded pause and the two
    // lists can be compared whole.
    played.push_back({k, static_cast<unsigned>(platform::MsNow() - last)});
    last = platform::MsNow();
  }
  EXPECT_EQ(played, typed);
}

}  // namespace
