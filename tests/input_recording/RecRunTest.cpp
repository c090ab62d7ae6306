// Scripted sessions of the recording probe (RecProbe.cpp) through the real binary, headless:
// what a recorded session leaves in plotix.dem in the temporary directory, and how a
// recording plays back, timed with the machine's virtual clock.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "platform/script/Script.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;

struct Event {
  int key;
  unsigned pause;
  bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Event& e) {
  return o << "{" << e.key << ", " << e.pause << "}";
}

std::vector<Event> ReadEvents(const fs::path& p) {
  const std::string text = e2e::Slurp(p);
  const std::vector<unsigned char> b(text.begin(), text.end());
  std::vector<Event> events;
  for (std::size_t i = 0; i + 4 <= b.size(); i += 4)
    events.push_back(
        {static_cast<std::int16_t>(b[i] | b[i + 1] << 8), static_cast<unsigned>(b[i + 2] | b[i + 3] << 8)});
  return events;
}
void WriteEvents(const fs::path& p, const std::vector<Event>& events) {
  std::ofstream out(p, std::ios::binary);
  for (const Event& e : events) {
    const unsigned k = static_cast<std::uint16_t>(e.key);
    const char rec[4] = {static_cast<char>(k & 0xFF), static_cast<char>(k >> 8),
                         static_cast<char>(e.pause & 0xFF), static_cast<char>(e.pause >> 8)};
    out.write(rec, 4);
  }
}

using e2e::Slurp;

struct RunResult {
  int exit_code = -1;
  std::vector<std::string> out;
  std::string err;
  std::string Dump() const {
    std::string s;
    for (const std::string& l : out)
      s += l + "\n";
    return s + err;
  }
  // The "key K at MS" lines.
  std::vector<std::pair<int, long long>> Keys() const {
    std::vector<std::pair<int, long long>> keys;
    for (const std::string& l : out) {
      int k = 0;
      long long at = 0;
      if (std::sscanf(l.c_str(), "key %d at %lld", &k, &at) == 2) keys.emplace_back(k, at);
    }
    return keys;
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : out)
      if (l == line) return true;
    return false;
  }
};

class RecRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::TestDir();
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult Run(const std::string& env, const std::string& args, const std::string& script) {
    e2e::RunOptions o;
    o.in_dir = dir_;
    o.args = e2e::Words(args);
    o.env = e2e::Words(env);
    const e2e::RunResult run = e2e::Run(REC_PROBE, script, o);
    RunResult r;
    r.exit_code = run.exit_code;
    r.out = e2e::Lines(run.out);
    r.err = run.err;
    return r;
  }
  fs::path Recording() const { return dir_ / "tmp" / "plotix.dem"; }

  fs::path dir_;
};

// A session: the waits between the keys, and the keys with the pauses they must be stored
// with (the first counted from the start; above 63 seconds 63000). A wait counts from the key
// before it; a key comes no sooner than the settle time after the one before, the pause of a
// quick typist.
const std::string kSession = e2e::Script()
                                 .Wait(500)
                                 .Key("a")
                                 .Wait(1230)
                                 .Key("F10")
                                 .Text("Hi")
                                 .Wait(70000)
                                 .Key("Up")
                                 .Wait(20)
                                 .Key("Alt-X")
                                 .Key("Esc");
constexpr unsigned kSettle = platform::kScriptSettleMs;
const std::vector<Event> kSessionEvents = {{97, 500},    {-68, 1230},      {72, kSettle}, {105, kSettle},
                                           {-72, 63000}, {-45, kSettle}, {27, kSettle}};

TEST_F(RecRun, ASessionOfNKeysLeavesNRecords) {
  const RunResult r = Run("", "record", kSession);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_TRUE(r.Has("start 1")) << r.Dump();
  EXPECT_EQ(r.Keys().size(), kSessionEvents.size()) << r.Dump();
  EXPECT_EQ(fs::file_size(Recording()), 4 * kSessionEvents.size());
  EXPECT_EQ(ReadEvents(Recording()), kSessionEvents);
}

// With key clicks each key takes the click's few milliseconds more: the pause comes out in
// the clock's steps of 10 ms, at most one step above the script's wait.
TEST_F(RecRun, KeyClicksAddAtMostOneClockStep) {
  const RunResult r = Run("", "record --clicks", kSession);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const std::vector<Event> events = ReadEvents(Recording());
  ASSERT_EQ(events.size(), kSessionEvents.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].key, kSessionEvents[i].key) << i;
    EXPECT_EQ(events[i].pause % 10, 0u) << i;
    if (kSessionEvents[i].pause == 63000) {
      EXPECT_EQ(events[i].pause, 63000u);
    } else {
      EXPECT_GE(events[i].pause, kSessionEvents[i].pause) << i;
      EXPECT_LE(events[i].pause, kSessionEvents[i].pause + 10) << i;
    }
  }
}

// A heap so small that the recording's block lives in a swap file.
TEST_F(RecRun, RecordsWithASmallHeap) {
  const RunResult r = Run("PLOTIX_HEAP=120000 PLOTIX_XMS=0", "record", kSession);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(ReadEvents(Recording()), kSessionEvents);
}

TEST_F(RecRun, AnExhaustedScriptStillWritesTheRecording) {
  const RunResult r = Run("", "record", "wait 100\nkey x\nwait 200\nkey y\n");
  EXPECT_EQ(r.exit_code, 3) << r.Dump();
  EXPECT_EQ(ReadEvents(Recording()), (std::vector<Event>{{'x', 100}, {'y', 200}}));
}

// The local zone is chosen so that the run starts shortly before midnight; the pause of the
// key typed after midnight is stored as 0.
TEST_F(RecRun, APauseAcrossMidnightIsStoredAsZero) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const int day = utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
  const int local = 23 * 3600 + 59 * 60 + 40;  // 23:59:40 at the start
  const int west = ((day - local) % 86400 + 86400) % 86400;
  char tz[48];
  std::snprintf(tz, sizeof tz, "TZ=PLX+%02d:%02d:%02d", west / 3600, west / 60 % 60, west % 60);
  const RunResult r = Run(tz, "record", "wait 500\nkey a\nwait 40000\nkey b\nwait 700\nkey Esc\n");
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(ReadEvents(Recording()), (std::vector<Event>{{'a', 500}, {'b', 0}, {27, 700}}));
}

// Playback polls the keyboard once per key (a typed key is swallowed), so its scripts give the
// player harmless steps to hand over.
std::string IdleSteps(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += "wait 0\n";
  return s;
}

std::vector<Event> Gaps(const RunResult& r, long long start) {
  std::vector<Event> gaps;
  long long last = start;
  for (const auto& [k, at] : r.Keys()) {
    gaps.push_back({k, static_cast<unsigned>(at - last)});
    last = at;
  }
  return gaps;
}

const std::vector<Event> kPlayed = {{'a', 500}, {-68, 1230}, {13, 0}, {-72, 63000}, {27, 2000}};

TEST_F(RecRun, PlaybackReplaysTheKeysAtTheRecordedPace) {
  WriteEvents(dir_ / "play.dem", kPlayed);
  const RunResult r = Run("", "play '" + (dir_ / "play.dem").string() + "'", IdleSteps(8));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_TRUE(r.Has("start 1")) << r.Dump();
  ASSERT_EQ(r.Keys().size(), kPlayed.size()) << r.Dump();
  // The first pause counts from the start of playback, just before the first key was asked.
  const long long first = r.Keys()[0].second - kPlayed[0].pause;
  EXPECT_EQ(Gaps(r, first), kPlayed);
  EXPECT_TRUE(r.Has("playback end"));
  EXPECT_TRUE(r.Has("done played 5"));
}

TEST_F(RecRun, PlaybackSubtractsTheProgramsOwnTime) {
  WriteEvents(dir_ / "play.dem", kPlayed);
  const RunResult r = Run("", "play '" + (dir_ / "play.dem").string() + "' 700", IdleSteps(8));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  ASSERT_EQ(r.Keys().size(), kPlayed.size()) << r.Dump();
  const std::vector<Event> gaps = Gaps(r, r.Keys()[0].second - 500);
  EXPECT_EQ(gaps, (std::vector<Event>{{'a', 500}, {-68, 1230}, {13, 700}, {-72, 63000}, {27, 2000}}));
}

TEST_F(RecRun, AltXDuringPlaybackPlaysOneMoreAndStops) {
  WriteEvents(dir_ / "play.dem", kPlayed);
  // Typed while the recording plays, not at a wait: the keys are typed ahead.
  const RunResult r =
      Run("", "play '" + (dir_ / "play.dem").string() + "'", "key q ahead\nkey Alt-X ahead\n");
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  std::vector<int> keys;
  for (const auto& [k, at] : r.Keys())
    keys.push_back(k);
  // q at the first key's poll is swallowed, Alt-X at the second lets one more play.
  EXPECT_EQ(keys, (std::vector<int>{'a', -68})) << r.Dump();
  EXPECT_FALSE(r.Has("playback end"));
  EXPECT_TRUE(r.Has("done played 2"));
}

TEST_F(RecRun, AMissingRecordingIsNotPlayed) {
  const RunResult r = Run("", "play '" + (dir_ / "none.dem").string() + "'", "");
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_TRUE(r.Has("start 0")) << r.Dump();
  EXPECT_TRUE(r.Has("done played 0"));
}

TEST_F(RecRun, ARecordedSessionPlaysBackAsTyped) {
  ASSERT_EQ(Run("", "record", kSession).exit_code, 0);
  fs::rename(Recording(), dir_ / "session.dem");
  const RunResult r = Run("", "play '" + (dir_ / "session.dem").string() + "'", IdleSteps(10));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  ASSERT_EQ(r.Keys().size(), kSessionEvents.size()) << r.Dump();
  EXPECT_EQ(Gaps(r, r.Keys()[0].second - kSessionEvents[0].pause), kSessionEvents);
  // Playing records nothing.
  EXPECT_FALSE(fs::exists(Recording()));
}

}  // namespace
