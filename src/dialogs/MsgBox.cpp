/*
 * Shows modal message boxes and turns the user's pick into a button number. A box passes through a
 * fixed order: allocated by NewBox, sized, laid out, opened, drawn, closed. SizeBox must come
 * before LayoutBox, which reads the height and screen limits it stores. ErrorBox and YesNoBox just
 * compose a text with break characters, and their buttons are numbered in the order they are
 * joined.
 */
#include "dialogs/MsgBox.h"

#include "dialogs/SetBox.h"
#include "choice/Choose.h"
#include "input/KeyMouse.h"
#include "platform/heap/Heap.h"

namespace dialogs {

ShortString YesText = "Yes";
ShortString NoText = "No";

namespace {

// Tab and Space, and Home, Up, End, Down move among the buttons.
const input::KeySet kBoxKeys = input::MakeKeySet({input::kKeyTab, input::kKeySpace});
const input::KeySet kBoxExtKeys =
    input::MakeKeySet({-input::kKeyHome, -input::kKeyUp, -input::kKeyEnd, -input::kKeyDown});

MessageBox* NewBox(const ShortString& title, const ShortString& text, std::uint16_t style) {
  MessageBox* box = platform::NewRec<MessageBox>();
  if (box == nullptr) return nullptr;
  box->title = title;
  box->text = text;
  box->style = style;
  return box;
}

ShortString Answer(const ShortString& s) {
  return s.Length() > kMaxAnswerText ? s.Copy(1, kMaxAnswerText) : s;
}

}  // namespace

void InfoBox(const ShortString& title, const ShortString& text) {
  MessageBox* box = NewBox(title, text, kInfoStyle);
  if (box == nullptr) return;
  SizeBox(*box);
  LayoutBox(*box);
  SetBox(*box, 8);
  DrawBox(*box);
  input::PauseForInput();
  CloseBox(box);
}

std::uint8_t ChoiceBox(const ShortString& title, const ShortString& text, std::uint8_t default_button,
                       std::uint16_t style) {
  MessageBox* box = NewBox(title, text, style);
  if (box == nullptr) return 0;
  SizeBox(*box);
  LayoutBox(*box);
  SetBox(*box, -8);
  DrawBox(*box);
  // A default of 0 becomes 1, and one past the end becomes the last button: with 2 buttons, 5
  // gives 2.
  int start = default_button == 0 ? 1 : default_button;
  if (start > box->button_count) start = box->button_count;
  if (box->zones != nullptr) box->zones->user = start;
  std::uint8_t answer = 0;
  // An answer outside 1..255 that is neither 0 nor -1 picks nothing, so the choice is run again on
  // the same box.
  for (;;) {
    const std::int16_t r = input::Choose(box->zones, kBoxKeys, kBoxExtKeys, box->window);
    box->result = r;
    if (r >= 1 && r <= 255) {
      answer = static_cast<std::uint8_t>(r);
      break;
    }
    // Cancelled, or a text without a single button: nothing to wait for.
    if (r == -1 || r == 0) break;
  }
  CloseBox(box);
  return answer;
}

std::uint8_t AskBox(const ShortString& title, const ShortString& text, std::uint8_t default_button) {
  return ChoiceBox(title, text, default_button, kButtonStyle);
}

void ErrorBox(const ShortString& title, const ShortString& text) {
  // Break 13 directly before break 14 makes an empty line in the middle of the text; BoxLine
  // reports it as a text line, so LineTop leaves room for it above the button.
  AskBox(title, text + ShortString::Chars(kLineBreak, 1) + ShortString::Chars(kButtonBreak, 1) + "O'kay", 1);
}

std::uint8_t YesNoBox(const ShortString& title, const ShortString& text, std::uint8_t default_button) {
  const ShortString button = ShortString::Chars(kButtonBreak, 1);
  return ChoiceBox(title, text + button + Answer(YesText) + button + Answer(NoText), default_button,
                   kButtonStyle);
}

}  // namespace dialogs
