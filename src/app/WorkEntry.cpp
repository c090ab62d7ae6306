#include "app/WorkEntry.h"

#include "app/Program.h"
#include "app/Network.h"
#include "dialogs/MsgBox.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "platform/graph/Graph.h"
#include "services/ValueDialogs.h"
#include "text/NumText.h"
#include "windows/WinsMan.h"

namespace app {

namespace {

// Why a start event of 17 or 18 is asked again: the final event would need row 18 or 19.
const ShortString kRefusedTitle = "Параметры";
const ShortString kRefusedText =
    ShortString("\r") + "Номер начального пункта" + "\r" + "не может быть больше 16 !" + "\r";

// The line height of the echo: the height of this text in the current font, rounded.
const ShortString kLineSample = "ZUL";

}  // namespace

EventAnswer CheckStartEvent(std::int32_t value) {
  if (value < 0 || value > kLastEvent) return EventAnswer::EndEntry;
  if (value > kMaxStartEvent) return EventAnswer::Refuse;
  return EventAnswer::Accept;
}

EventAnswer CheckEndEvent(std::int32_t value) {
  if (value < 0 || value > kLastEvent) return EventAnswer::EndEntry;
  return EventAnswer::Accept;
}

ShortString EchoLine(std::uint8_t start, std::uint8_t end, Real duration, Real workers) {
  using text::FixStr;
  using text::NumStr;
  return NumStr(start, 8) + NumStr(end, 8) + ShortString::Chars(' ', 3) + FixStr(duration, 8, 2) +
         ShortString::Chars(' ', 4) + FixStr(workers, 8, 2);
}

void EnterWorks() {
  ClearDurations();
  std::uint8_t start = 0;
  std::uint8_t end = 0;
  windows::ActivateWindow(ResultWindow);
  gfx::ClearView();
  ResultsValid = false;
  if (DemoMode) {
    LoadSampleNetwork();
    return;
  }
  bool& aborted = services::InputAborted;
  std::int16_t echo_y = 1;
  const auto line_height = static_cast<std::int16_t>(Round(gfx::MarkedTextHeight(kLineSample)));
  std::uint8_t more = 1;
  do {
    // The number is checked while it is still the full 32-bit answer: cut to the event byte,
    // 256 would become event 0.
    for (;;) {
      const std::int32_t typed = services::InputInteger(start, kEntryTitle, kStartPrompt, "", aborted);
      if (aborted) return;
      const EventAnswer answer = CheckStartEvent(typed);
      if (answer == EventAnswer::EndEntry) return;
      if (answer == EventAnswer::Accept) {
        start = static_cast<std::uint8_t>(typed);
        break;
      }
      dialogs::ErrorBox(kRefusedTitle, kRefusedText);
    }
    const std::int32_t typed_end = services::InputInteger(end, kEntryTitle, kEndPrompt, "", aborted);
    if (aborted || CheckEndEvent(typed_end) == EventAnswer::EndEntry) return;
    end = static_cast<std::uint8_t>(typed_end);

    // Durations and workers are stored before they are tested: a negative one ends entry and
    // is computed with the rest.
    Durations[start][end] = services::InputReal(0, kEntryTitle, kDurationPrompt, "", aborted);
    if (!aborted) NoteEntered(start, end);
    if (aborted || Durations[start][end] < Real(0)) return;
    Workers[start][end] = services::InputInteger(0, kEntryTitle, kWorkersPrompt, "", aborted);
    if (aborted || Workers[start][end] < Real(0)) return;

    // The boxes have come and gone over the window: it is the drawing target again.
    windows::ActivateWindow(ResultWindow);
    if (gfx::ViewHeight() < echo_y + line_height) {
      echo_y = 1;
      gfx::ClearView();
    }
    if (gfx::ContrastColors) platform::SetColor(gfx::TextColor);
    gfx::WriteText(0, echo_y, EchoLine(start, end, Durations[start][end], Workers[start][end]));
    echo_y = static_cast<std::int16_t>(echo_y + line_height);
    more = dialogs::YesNoBox("", kMoreQuestion, 1);
  } while (more == 1);
}

}  // namespace app
