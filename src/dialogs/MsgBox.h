#pragma once
// The message boxes of the system: an information box that waits for any key or click, a box
// with the buttons its text gives, an error box with one "O'kay" button, and the Yes/No
// question whose button texts the application sets.
#include <cstdint>

#include "platform/types/ShortString.h"

namespace dialogs {

// The button texts of YesNoBox, at most 27 characters each: "Yes" and "No" until the
// application sets its own.
inline constexpr int kMaxAnswerText = 27;
extern ShortString YesText;
extern ShortString NoText;

// Shows the box (a title bar, no buttons), waits for any key or click, swallows it and closes.
void InfoBox(const ShortString& title, const ShortString& text);
// The number (from 1, in text order) of the button picked, 0 when the box was cancelled (Esc,
// right button, close box) or could not be shown. default_button 0 means the first.
std::uint8_t ChoiceBox(const ShortString& title, const ShortString& text, std::uint8_t default_button,
                       std::uint16_t style);
// ChoiceBox with a close box.
std::uint8_t AskBox(const ShortString& title, const ShortString& text, std::uint8_t default_button);
// The message, an empty line and one "O'kay" button.
void ErrorBox(const ShortString& title, const ShortString& text);
// 1 yes, 2 no, 0 cancelled.
std::uint8_t YesNoBox(const ShortString& title, const ShortString& text, std::uint8_t default_button);

}  // namespace dialogs
