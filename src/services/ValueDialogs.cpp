#include "services/ValueDialogs.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "dialogs/FileDialog.h"
#include "dialogs/GrEdStr.h"
#include "dialogs/MsgBox.h"
#include "dialogs/SetBox.h"
#include "errors/Errors.h"
#include "gfx/Colors.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "platform/graph/Graph.h"
#include "text/NumText.h"
#include "text/TextOps.h"
#include "util/FilesPaths.h"
#include "windows/WinsMan.h"

namespace services {

bool InputAborted = false;

namespace {

ShortString Cut(const ShortString& s) {
  return s.Copy(1, kBoxTextLength);
}

bool IsBlank(std::uint8_t c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// A window with a prompt and one edit field. The prompt is drawn again, from the paint slot's
// object, whenever the window is repainted.
class ValueBox {
 public:
  ValueBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, const ShortString& title,
           const ShortString& prompt, const ShortString& second)
      : prompt_(Cut(prompt)) {
    window_ = windows::CreateWindow(x1, y1, x2, y2, Cut(title), Cut(second), windows::WF_CLOSE);
    windows::OpenWindow(window_);
    const std::uint8_t slot = windows::AddPaintProc(window_, dialogs::EditFieldPaint);
    windows::SetSlotObject(window_, slot, &prompt_, dialogs::kSlotEditText);
    input::MouseHidden hidden;
    platform::SetColor(gfx::TextColor);
    gfx::WriteText(dialogs::kEditTextX, dialogs::kEditTextY, prompt_);
    field_x_ = static_cast<std::int16_t>(gfx::MarkedTextWidth(prompt_) + 20);
  }
  ~ValueBox() { windows::CloseWindow(window_); }
  ValueBox(const ValueBox&) = delete;
  ValueBox& operator=(const ValueBox&) = delete;

  // The close box ends editing as Enter does.
  void Edit(std::uint8_t width, ShortString& text, bool& cancel) {
    std::uint32_t frame_result = 0;
    dialogs::GrEdStr(field_x_, dialogs::kEditTextY, width, text, cancel, windows::kHitClose, frame_result,
                     window_);
  }

 private:
  WindowHandle window_{};
  ShortString prompt_;
  std::int16_t field_x_ = 0;
};

// Message texts: character 13 starts a new line, 14 a new button.
constexpr char kCR[] = "\r";
constexpr char kButton[] = "\x0e";

// The user refused to have the file written.
void ShowCancelled(const ShortString& note) {
  dialogs::ErrorBox("Запись"_s, ShortString(kCR) + "Запись файла " + kCR + "была отменена " + kCR +
                                    "пользователем..." + kCR + kCR + note);
}

}  // namespace

bool TextToLong(const ShortString& s, std::int32_t& value) {
  int i = 0;
  const int n = s.Length();
  while (i < n && IsBlank(s[i]))
    ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < n && s[i] == '$') {
    hex = true;
    ++i;
  }
  if (i >= n) return false;
  std::int64_t v = 0;
  for (; i < n; ++i) {
    const std::uint8_t c = s[i];
    int digit;
    if (IsDigit(c))
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + digit;
    if (v > std::int64_t{0xFFFFFFFF}) return false;
  }
  if (hex) {
    // Hexadecimal gives the bit pattern of the 32-bit number.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    if (negative) value = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value));
    return true;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool TextToReal(const ShortString& s, Real& value) {
  int i = 0;
  const int n = s.Length();
  while (i < n && IsBlank(s[i]))
    ++i;
  std::string number;
  if (i < n && (s[i] == '+' || s[i] == '-')) number += static_cast<char>(s[i++]);
  int digits = 0;
  for (; i < n && IsDigit(s[i]); ++i, ++digits)
    number += static_cast<char>(s[i]);
  // "2,5" as the Russian write it is 2.5.
  if (i < n && (s[i] == '.' || s[i] == ',')) {
    number += '.';
    for (++i; i < n && IsDigit(s[i]); ++i, ++digits)
      number += static_cast<char>(s[i]);
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    number += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) number += static_cast<char>(s[i++]);
    int exp_digits = 0;
    for (; i < n && IsDigit(s[i]); ++i, ++exp_digits)
      number += static_cast<char>(s[i]);
    if (exp_digits == 0) return false;
  }
  if (i != n) return false;
  const double d = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(d) || std::fabs(d) > kRealMax) return false;
  value = Real(std::fabs(d) < kRealMin ? 0.0 : d);
  return true;
}

ShortString InputText(const ShortString& title, const ShortString& prompt, const ShortString& second,
                      const ShortString& initial, bool& cancel) {
  ValueBox box(72, 80, 576, 152, title, prompt, second);
  ShortString text = Cut(initial);
  do {
    box.Edit(kBoxTextLength, text, cancel);
  } while ((text.Empty() || text == "0"_s) && !cancel);
  return text;
}

std::int32_t InputInteger(std::int32_t value, const ShortString& title, const ShortString& prompt,
                          const ShortString& second, bool& cancel) {
  ValueBox box(128, 64, 512, 136, title, prompt, second.Empty() ? "Введите целое число"_s : second);
  for (;;) {
    ShortString text = text::TrimStr(text::NumStr(Real(static_cast<double>(value)), 8));
    box.Edit(8, text, cancel);
    std::int32_t v = 0;
    if (TextToLong(text, v)) return v;
    value = 0;
  }
}

Real InputReal(Real value, const ShortString& title, const ShortString& prompt, const ShortString& second,
               bool& cancel) {
  ValueBox box(128, 64, 512, 136, title, prompt,
               second.Empty() ? "Введите целое или дробное число"_s : second);
  for (;;) {
    ShortString text = text::TrimStr(text::FixedNotation(value, 8, 2));
    box.Edit(8, text, cancel);
    Real v;
    if (TextToReal(text, v)) return v;
    value = Real(0.0);
  }
}

void ChooseFileName(ShortString& name, bool& cancel) {
  // The name is the dialog's first text whole: cut, it could be taken for another file.
  ShortString chosen;
  bool cancelled = false;
  dialogs::SelectFile(chosen, name, cancelled, true);
  if (!cancelled) name = chosen;
  cancel = cancelled;
}

bool CreateOutputFile(ShortString& name, platform::FileVar& file, const ShortString& note, bool ask) {
  const ShortString tail = Cut(note);
  for (;;) {
    InputAborted = false;
    if (ask) ChooseFileName(name, InputAborted);
    if (text::TrimStr(name).Empty() || InputAborted) return false;
    if (!util::FileExists(name)) break;
    // A long path would be cut at the end of the line, and the name is what the user must
    // recognise: the directory part gives way instead.
    const ShortString shown = "Файл "_s + dialogs::FitPathInLine("Файл "_s, name);
    const std::uint8_t answer =
        dialogs::AskBox("Внимание!"_s,
                        ShortString(kCR) + shown + kCR + "уже существует !" + kCR + kButton +
                            "~Н~ОВОЕ ИМЯ" + kButton + "~С~ТЕРЕТЬ СТАРЫЙ" + kButton + "~О~ТМЕНИТЬ ЗАПИСЬ",
                        1);
    if (answer == 1) continue;  // another name (without the dialog: the same name asked about again)
    if (answer == 2) break;     // the old file is replaced
    ShowCancelled(tail);
    return false;
  }
  for (;;) {
    platform::IOResult();  // nothing left pending from before may stop the creation
    platform::AssignText(file, name);
    // Only a try: the old file stays whole until the new one is complete (Discard).
    file.whole = true;
    platform::RewriteText(file);
    const ErrorCode code = platform::IOResult();
    if (code == ErrorCode::Ok) return true;
    // The line under the message says why, in the system's words.
    const std::uint8_t answer =
        dialogs::AskBox("Запись"_s,
                        ShortString(kCR) + "Ошибка записи на диск !" + kCR +
                            errors::ErrorText(code) + kCR +
                            tail + kCR + kButton +
                            "~П~ОВТОРИТЬ" + kButton + "~О~ТМЕНИТЬ",
                        1);
    if (answer == 1) continue;
    if (answer == 2 || answer == 0) ShowCancelled(tail);
    return false;
  }
}

}  // namespace services
