// Screen-state changes: the table of allowed changes, and the warning tone for the ones that
// are not, which change nothing.
#include <gtest/gtest.h>

#include "WinTestSupport.h"
#include "gfx/SetGraph.h"
#include "platform/clock/Clock.h"
#include "platform/sound/Sound.h"
#include "windows/ScreenStates.h"
#include "windows/WinsMan.h"

namespace {

using namespace windows;
using wintest::Screen;
using wintest::Tones;

class ScreenStateTest : public wintest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    gfx::SaveBack = true;
    gfx::ReDrawAll = false;
    gfx::UsePages = false;
    wintest::PaintBackground();
    handle_ = wintest::OpenPainted(100, 80, 350, 250, 2);
    s_ = &FindWindow(handle_)->Screen;
    wintest::ResetTones();
  }
  WindowHandle handle_{};
  ScreenState* s_ = nullptr;
};

TEST_F(ScreenStateTest, InvalidRequestsSoundTheToneAndChangeNothing) {
  const auto shown = Screen();
  Prepare(*s_);  // already open
  EXPECT_EQ(Tones(), 1);
  EXPECT_EQ(s_->State, WindowState::Active);
  EXPECT_EQ(Screen(), shown);

  SetState(WindowState::Hidden, *s_);
  const auto hidden = Screen();
  wintest::ResetTones();
  Cover(*s_);  // hidden
  EXPECT_EQ(Tones(), 1);
  EXPECT_EQ(s_->State, WindowState::Hidden);
  EXPECT_EQ(Screen(), hidden);

  SetState(WindowState::Closed, *s_);
  const auto closed = Screen();
  wintest::ResetTones();
  Cover(*s_);
  CloseScreenState(*s_);
  EXPECT_EQ(Tones(), 2);
  SetState(WindowState::Hidden, *s_);  // a closed window asked to hide: twice
  EXPECT_EQ(Tones(), 4);
  SetState(WindowState::Active, *s_);  // nothing, silently
  SetState(WindowState::Inactive, *s_);
  EXPECT_EQ(Tones(), 4);
  EXPECT_EQ(s_->State, WindowState::Closed);
  EXPECT_EQ(Screen(), closed);
}

TEST_F(ScreenStateTest, TheTableOfChanges) {
  struct Step {
    WindowState target, expected;
  };
  const Step steps[] = {
      {WindowState::Inactive, WindowState::Inactive},  // Active: one cover
      {WindowState::Hidden, WindowState::Hidden},      // Inactive: one cover, no tone
      {WindowState::Inactive, WindowState::Active},    // Hidden: displayed, ends Active
      {WindowState::Hidden, WindowState::Hidden},      // Active: covered twice
      {WindowState::Active, WindowState::Active},      // Hidden: displayed
      {WindowState::Inactive, WindowState::Inactive},
      {WindowState::Active, WindowState::Active},  // Inactive: displayed
      {WindowState::Active, WindowState::Active},  // the same: nothing
      {WindowState::Closed, WindowState::Closed},
  };
  for (const Step& st : steps) {
    SetState(st.target, *s_);
    EXPECT_EQ(s_->State, st.expected) << int(st.target);
  }
  EXPECT_EQ(Tones(), 0);
  EXPECT_EQ(s_->BackImage, 0u);
  EXPECT_EQ(s_->DrawState, nullptr);
}

TEST_F(ScreenStateTest, HidingKeepsThePictureOfWhatWasUnder) {
  const VMMHandle back = s_->BackImage;
  ASSERT_NE(back, 0u);
  SetState(WindowState::Hidden, *s_);
  // The picture of the screen under it stays with the hidden window.
  EXPECT_NE(s_->BackImage, 0u);
  EXPECT_EQ(s_->OwnImage, 0u);  // it can paint itself again
}

TEST_F(ScreenStateTest, DisplayWithoutRepaintLeavesTheClientAlone) {
  wintest::PaintLog.clear();
  Display(*s_, true);
  EXPECT_TRUE(wintest::PaintLog.empty());
  Display(*s_, false);
  EXPECT_EQ(wintest::PaintLog.size(), 1u);
  Rect view;
  gfx::GetView(view);
  EXPECT_EQ(view, s_->InnerView);
}

TEST_F(ScreenStateTest, WarningToneIs500HzFor50Ms) {
  const std::uint64_t t0 = platform::MsNow();
  WarningTone();
  EXPECT_GE(platform::MsNow() - t0, 50u);
  EXPECT_EQ(platform::SoundFrequency(), 0u);
  EXPECT_EQ(Tones(), 1);
}

}  // namespace
