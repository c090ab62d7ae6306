// Image records: one block or a chain of slices, wherever the memory manager keeps them, and
// drawn back exactly.
#include <gtest/gtest.h>

#include <filesystem>

#include "WinTestSupport.h"
#include "gfx/Draw.h"
#include "gfx/SetGraph.h"
#include "memory/VMM.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "windows/Images.h"
#include "windows/WinsMan.h"

namespace {

using namespace windows;
using wintest::Screen;

// The blocks of a chain, first to last.
std::vector<VMMHandle> Chain(VMMHandle h) {
  std::vector<VMMHandle> out;
  // Stops after ten blocks, so that a chain running in a circle fails a size check instead of
  // hanging the test.
  while (h != 0 && out.size() < 10) {
    out.push_back(h);
    VMMHandle probe = h;
    const memory::VMMBlock* b = memory::FindBlock(probe);
    if (b == nullptr) break;
    h = b->next;
  }
  return out;
}

// Rows of each slice in a chain of full-width slices. ImageExtent reports both extents less one,
// so 640 columns give 639 and a height of 194 means 195 rows. A handle of 0 gives an empty list.
std::vector<int> Heights(VMMHandle h) {
  std::vector<int> rows;
  for (VMMHandle b : Chain(h)) {
    std::int16_t w1 = 0, h1 = 0;
    ImageExtent(b, w1, h1);
    EXPECT_EQ(w1, 639);
    rows.push_back(h1 + 1);
  }
  return rows;
}

class ImageTest : public wintest::WindowTest {};

TEST_F(ImageTest, ASmallRectangleIsOneBlock) {
  wintest::PaintBackground();
  gfx::SetViewClip(0, 0, 639, 349);
  VMMHandle h = 0;
  SaveImage(10, 20, 109, 69, h);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(Chain(h).size(), 1u);
  VMMHandle probe = h;
  const memory::VMMBlock* b = memory::FindBlock(probe);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->tag), 4), "Imge");
  EXPECT_EQ(b->size, platform::ImageSize(10, 20, 109, 69));
  std::int16_t w1 = 0, h1 = 0;
  ImageExtent(h, w1, h1);
  EXPECT_EQ(w1, 99);
  EXPECT_EQ(h1, 49);
  const auto before = Screen();
  platform::SetFillStyle(platform::SolidFill, 0);
  platform::Bar(0, 0, 639, 349);
  // RestoreImage takes no position and draws from the corner of the view, so the view must begin
  // at 10,20, where the picture was saved. Its far corner stays at 639,349 to let stray pixels
  // beside the picture show.
  gfx::SetViewClip(10, 20, 639, 349);
  RestoreImage(h);
  EXPECT_EQ(wintest::CountDiff(Screen(), before, 10, 20, 109, 69), 0);
  EXPECT_EQ(wintest::CountColor(110, 20, 639, 69, 0), 530 * 50);  // nothing beside it
  FreeImage(h);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(util::ListCount(memory::BlockList), 0);
}

TEST_F(ImageTest, DrawingABlockWithAnotherOperation) {
  wintest::PaintBackground();
  gfx::SetViewClip(0, 0, 639, 349);
  VMMHandle h = 0;
  SaveImage(0, 0, 31, 15, h);
  const auto before = Screen();
  DrawImageBlock(0, 0, h, platform::XORPut);
  EXPECT_EQ(wintest::CountColor(0, 0, 31, 15, 0), 32 * 16);  // a picture xor itself
  // The pixels are 0 now, and 0 xor the picture is the picture again.
  DrawImageBlock(0, 0, h, platform::XORPut);
  EXPECT_EQ(Screen(), before);
  DrawImageBlock(0, 0, 0, platform::CopyPut);  // no block: nothing
  EXPECT_EQ(Screen(), before);
  FreeImage(h);
}

TEST_F(ImageTest, MissingBlocksHaveNoExtent) {
  std::int16_t w1 = 5, h1 = 5;
  ImageExtent(0, w1, h1);
  EXPECT_EQ(w1, 0);
  EXPECT_EQ(h1, 0);
  w1 = h1 = 5;
  ImageExtent(77, w1, h1);
  EXPECT_EQ(w1, 0);
  EXPECT_EQ(h1, 0);
  // Cleared first, so that the error seen below comes from RestoreImage and not from the
  // ImageExtent calls.
  memory::VMMError = ErrorCode::Ok;
  RestoreImage(77);
  EXPECT_EQ(memory::VMMError, ErrorCode::VmmNil);
}

// Going down by a twentieth and rounding down gives 350, 332, 315, 299, 284, 269, 255, 242, 229,
// 217, 206, 195. A row takes 4 * 80 = 320 bytes and the image 6 more, so 206 rows need 65926 bytes
// and 195 need 62406.
TEST_F(ImageTest, SliceRowsShrinksByTwentiethsUntilTheSliceFits) {
  // 350 rows of 640 pixels in four planes are 112006 bytes; 195 rows are the first count of
  // the series 350, 332, 315, ... whose image stays within 63000 bytes.
  EXPECT_EQ(SliceRows(0, 0, 639, 349), 195);
  // 155 rows are left, 49606 bytes, which fit at once.
  EXPECT_EQ(SliceRows(0, 195, 639, 349), 155);
  EXPECT_EQ(SliceRows(639, 349, 0, 195), 155);  // corners in any order
  EXPECT_EQ(SliceRows(0, 0, 99, 9), 10);
}

// One memory setup: the sizes given to the machine, the kind of block expected to hold the slices,
// and the rows of each slice from the top.
struct Where {
  const char* name;
  std::uint32_t heap;
  int xms_kb;
  std::uint8_t kind;  // where the slices end up
  std::vector<int> rows;
};

class FullScreenTest : public wintest::WindowTest, public testing::WithParamInterface<Where> {
 protected:
  // Starts the machine itself, without WindowTest::SetUp, because the heap and XMS sizes are part
  // of the start.
  void SetUp() override {
    wintest::MachineSetup setup;
    setup.heap = GetParam().heap;
    setup.xms_kb = GetParam().xms_kb;
    Start(setup);
    gfx::SaveBack = true;
    gfx::ReDrawAll = false;
    gfx::UsePages = false;
  }
};

TEST_P(FullScreenTest, AFullScreenWindowIsSavedInSlicesAndRestoredExactly) {
  wintest::PaintBackground();
  const auto before = Screen();
  const WindowHandle w = CreateWindow(0, 0, 639, 349, "", "", WF_PLAIN);
  OpenWindow(w);
  const VMMHandle back = FindWindow(w)->Screen.BackImage;
  ASSERT_NE(back, 0u) << "heap left " << platform::MaxAvail();
  // Where the slices are now (reading their sizes below brings them into the heap).
  EXPECT_EQ(wintest::BlocksOfKind(GetParam().kind), static_cast<int>(GetParam().rows.size()));
  if (GetParam().kind == memory::mkDisk) {
    int files = 0;
    const std::string swap = platform::HostPath(util::ListGetStr(memory::SwapDirs, 1));
    for (const auto& e : std::filesystem::directory_iterator(swap))
      files += e.path().extension() == ".mem";
    EXPECT_EQ(files, static_cast<int>(GetParam().rows.size()));
  }
  EXPECT_EQ(Heights(back), GetParam().rows);
  // Colour 7 everywhere shows that the picture is gone from the screen, so what CloseWindow brings
  // back comes from the slices.
  EXPECT_EQ(wintest::CountColor(0, 0, 639, 349, 7), 640 * 350);  // cleared
  CloseWindow(w);
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(util::ListCount(memory::BlockList), 0);
}

// The rows add up to 350 in the three setups: memory decides where the slices go, not how the
// screen is cut.
INSTANTIATE_TEST_SUITE_P(Memory, FullScreenTest,
                         testing::Values(Where{"Conventional", 400000, 16384, memory::mkConv, {195, 155}},
                                         Where{"Extended", 160000, 16384, memory::mkXMS, {195, 155}},
                                         Where{"SwapFiles", 160000, 0, memory::mkDisk, {195, 155}}),
                         [](const testing::TestParamInfo<Where>& i) { return std::string(i.param.name); });

}  // namespace
