// PNG files, the console and the clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/clock/Clock.h"
#include "platform/console/Console.h"
#include "platform/png/Png.h"
#include "platform/sound/Sound.h"
#include "platform/video/Video.h"
#include "support/Run.h"

namespace {

using namespace platform;

// Pixel indices are taken modulo colours, so each one has a palette entry. Keep colours between 1
// and 256: zero would divide by zero, and a larger count gives indices that no longer fit a byte.
IndexedImage Pattern(int w, int h, int colours) {
  IndexedImage img;
  img.width = w;
  img.height = h;
  // The mask matters only for the last of 256 entries: 255 * 0x010203 is 0x10100FD, cut to
  // 0x0100FD.
  for (int i = 0; i < colours; ++i)
    img.palette.push_back(static_cast<std::uint32_t>(0x010203 * i) & 0xFFFFFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 3) % colours));
  return img;
}

TEST(Png, RoundTripsEveryDepth) {
  // Odd widths catch the last partial byte of a packed row.
  for (int colours : {2, 4, 16, 256}) {
    SCOPED_TRACE(colours);
    // A row of 13 pixels ends 5 bits into its second byte at 1 bit a pixel, and half way through
    // its seventh at 4 bits.
    const IndexedImage img = Pattern(13, 5, colours);
    const std::string path = testing::TempDir() + "/roundtrip.png";
    std::string error;
    ASSERT_TRUE(WriteIndexedPng(path, img, &error)) << error;
    IndexedImage back;
    ASSERT_TRUE(ReadIndexedPng(path, back, &error)) << error;
    EXPECT_EQ(back.width, 13);
    EXPECT_EQ(back.height, 5);
    EXPECT_EQ(back.palette, img.palette);
    EXPECT_EQ(back.pixels, img.pixels);
  }
}

TEST(Png, RefusesWhatItCannotWriteOrRead) {
  IndexedImage img = Pattern(4, 4, 16);
  // The palette has entries 0 to 15, so 16 is the first index without a colour.
  img.pixels[5] = 16;
  std::string error;
  EXPECT_FALSE(WriteIndexedPng(testing::TempDir() + "/bad.png", img, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WriteIndexedPng("/nonexistent-dir/x.png", Pattern(2, 2, 2), &error));
  const std::string junk = testing::TempDir() + "/junk.png";
  std::ofstream(junk) << "not a picture at all";
  IndexedImage back;
  EXPECT_FALSE(ReadIndexedPng(junk, back, &error));
  // A real PNG cut short.
  const std::string path = testing::TempDir() + "/cut.png";
  ASSERT_TRUE(WriteIndexedPng(path, Pattern(200, 200, 16)));
  // The bytes must be in memory first, because opening the same path for writing empties it.
  const std::string bytes = e2e::Slurp(path);
  std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  EXPECT_FALSE(ReadIndexedPng(path, back, &error));
}

TEST(Png, ScreenshotIsTheVisualPageWithTheModePalette) {
  VideoMemory v;
  v.width = 8;
  v.height = 2;
  v.colors = 16;
  v.pages.assign(2, std::vector<std::uint8_t>(16, 0));
  // Only the shown page gets the mark; a picture taken from the active page would have 0 there.
  v.pages[1][3] = 9;
  v.visual_page = 1;
  v.active_page = 0;
  for (int i = 0; i < 16; ++i)
    v.palette[i] = kEgaPalette[i];
  const IndexedImage img = ShownPage(v);
  EXPECT_EQ(img.width, 8);
  EXPECT_EQ(img.height, 2);
  ASSERT_EQ(img.palette.size(), 16u);
  EXPECT_EQ(img.palette[9], 0x5555FFu);
  EXPECT_EQ(img.pixels[3], 9);
}

TEST(Console, WindowAndCursorFollowTheCrtRules) {
  ConsoleStart();
  EXPECT_EQ(LastMode(), kCO80);
  // Row in the high byte, column in the low one, both counted from 0, while Window and GotoXY
  // count from 1.
  EXPECT_EQ(WindMax(), (24 << 8) | 79);
  Window(10, 5, 30, 8);
  EXPECT_EQ(WindMin(), (4 << 8) | 9);
  EXPECT_EQ(WindMax(), (7 << 8) | 29);
  // Coordinates are relative to the window, 21 columns by 4 rows here, so this is its last cell.
  GotoXY(21, 4);
  EXPECT_EQ(WhereX(), 21);
  EXPECT_EQ(WhereY(), 4);
  GotoXY(22, 1);  // outside the window: ignored
  EXPECT_EQ(WhereX(), 21);
  Window(0, 1, 10, 10);  // invalid: ignored
  EXPECT_EQ(WindMin(), (4 << 8) | 9);
  // The mode change also drops the window set above: the limits become the full 80 by 50 screen.
  TextMode(kCO80 + kFont8x8);
  EXPECT_EQ(LastMode(), 259);
  EXPECT_EQ(ScreenRows(), 50);
  EXPECT_EQ(WindMax(), (49 << 8) | 79);
  SetCursorType(0x0607);
  EXPECT_EQ(CursorType(), 0x0607);
}

TEST(Console, WritesCp866TextAsUtf8Lines) {
  ConsoleStart();
  testing::internal::CaptureStdout();
  ConsoleWrite("Код: ");
  ConsoleWriteLn(ShortString::FromBytes("\x8E\xA9\r\n\xC9\xCD\xBB"));  // "Ой", CR LF, "╔═╗"
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Код: Ой\n╔═╗\n");
  EXPECT_EQ(WhereX(), 1);
  // The CR LF inside the text ends row 1 and ConsoleWriteLn ends row 2.
  EXPECT_EQ(WhereY(), 3);
}

TEST(Clock, VirtualTimeMovesOnlyWhenTimeIsLetPass) {
  SetVirtualClock(true);
  const std::uint64_t t0 = MsNow();
  const DosTime a = GetTime();
  Delay(1230);
  EXPECT_EQ(MsNow() - t0, 1230u);
  const DosTime b = GetTime();
  auto centis = [](const DosTime& t) {
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
  };
  // A day has 8640000 hundredths; adding it before the modulo keeps the difference right across
  // midnight: from 8639950 to 73 is still 123.
  EXPECT_EQ((centis(b) - centis(a) + 8640000) % 8640000, 123);
  AdvanceClock(50);
  EXPECT_EQ(MsNow() - t0, 1280u);
  const DosDate d = GetDate();
  EXPECT_GE(d.year, 2024);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  SetVirtualClock(false);
  EXPECT_GE(MsNow(), t0 + 1280) << "program time does not run backwards when real time takes over";
}

unsigned heard = 1;
void Hear(unsigned hz) {
  heard = hz;
}

TEST(Sound, SpeakerFollowsSoundAndNoSound) {
  SpeakerHook = Hear;
  Sound(500);
  EXPECT_EQ(heard, 500u);
  EXPECT_EQ(SoundFrequency(), 500u);
  NoSound();
  EXPECT_EQ(heard, 0u);
  // The PC timer divides about 1193182 Hz by at most 65536, which gives 18.2 Hz, so 19 is the
  // lowest whole frequency.
  Sound(5);  // below what the timer can divide down to
  EXPECT_EQ(SoundFrequency(), 19u);
  NoSound();
  // The hook is global and would otherwise stay set after this test.
  SpeakerHook = nullptr;
}

}  // namespace
