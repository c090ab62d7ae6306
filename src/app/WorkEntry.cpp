#include "app/WorkEntry.h"

#include <algorithm>
#include <cstdlib>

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
ShortString RefusedText() {
  return ShortString("\r") + "Номер начального пункта" + "\r" + "не может быть больше " +
         text::NumStr(EntryMaxStartEvent(), 1) + " !" + "\r";
}

// The line height of the echo: the height of this text in the current font, rounded.
const ShortString kLineSample = "ZUL";

}  // namespace

std::int32_t EntryLastEvent() {
  const char* value = std::getenv("PLOTIX_ENTRY_EVENTS");
  if (value == nullptr || *value == '\0') return kLastEvent;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  if (*end != '\0' || n <= kLastEvent) return kLastEvent;
  return static_cast<std::int32_t>(std::min<long>(n, kMaxFileEvent));
}

std::int32_t EntryMaxStartEvent() {
  const std::int32_t last = EntryLastEvent();
  return last == kLastEvent ? kMaxStartEvent : last - 1;
}

EventAnswer CheckStartEvent(std::int32_t value) {
  if (value < 0 || value > EntryLastEvent()) return EventAnswer::EndEntry;
  if (value > EntryMaxStartEvent()) return EventAnswer::Refuse;
  return EventAnswer::Accept;
}

EventAnswer CheckEndEvent(std::int32_t value) {
  if (value < 0 || value > EntryLastEvent()) return EventAnswer::EndEntry;
  return EventAnswer::Accept;
}

ShortString EchoLine(std::int32_t start, std::int32_t end, Real duration, Real workers) {
  using text::FixStr;
  using text::NumStr;
  return NumStr(start, 8) + NumStr(end, 8) + ShortString::Chars(' ', 3) + FixStr(duration, 8, 2) +
         ShortString::Chars(' ', 4) + FixStr(workers, 8, 2);
}

void EnterWorks(Network& network) {
  network.ClearDurations();
  std::int32_t start = 0;
  std::int32_t end = 0;
  windows::ActivateWindow(ResultWindow);
  gfx::ClearView();
  network.ResultsValid = false;
  if (network.DemoMode) {
    network.LoadSampleNetwork();
    return;
  }
  bool& aborted = services::InputAborted;
  std::int16_t echo_y = 1;
  const auto line_height = static_cast<std::int16_t>(Round(gfx::MarkedTextHeight(kLineSample)));
  std::uint8_t more = 1;
  do {
    // The number is checked while it is still the full 32-bit answer.
    for (;;) {
      const std::int32_t typed = services::InputInteger(start, kEntryTitle, kStartPrompt, "", aborted);
      if (aborted) return;
      const EventAnswer answer = CheckStartEvent(typed);
      if (answer == EventAnswer::EndEntry) return;
      if (answer == EventAnswer::Accept) {
        start = typed;
        break;
      }
      dialogs::ErrorBox(kRefusedTitle, RefusedText());
    }
    const std::int32_t typed_end = services::InputInteger(end, kEntryTitle, kEndPrompt, "", aborted);
    if (aborted || CheckEndEvent(typed_end) == EventAnswer::EndEntry) return;
    end = typed_end;

    // Durations and workers are stored before they are tested: a negative one ends entry and
    // is computed with the rest.
    const Real duration = services::InputReal(0, kEntryTitle, kDurationPrompt, "", aborted);
    if (aborted) {
      // The answer is stored before it is tested; a pair not entered before stays out.
      if (network.Find(start, end) != nullptr) network.Enter(start, end).Duration = duration;
      return;
    }
    Work& work = network.Enter(start, end);
    work.Duration = duration;
    if (work.Duration < Real(0)) return;
    work.Workers = services::InputInteger(0, kEntryTitle, kWorkersPrompt, "", aborted);
    if (aborted || work.Workers < Real(0)) return;

    // The boxes have come and gone over the window: it is the drawing target again.
    windows::ActivateWindow(ResultWindow);
    if (gfx::ViewHeight() < echo_y + line_height) {
      echo_y = 1;
      gfx::ClearView();
    }
    if (gfx::ContrastColors) platform::SetColor(gfx::TextColor);
    gfx::WriteText(0, echo_y, EchoLine(start, end, work.Duration, work.Workers));
    echo_y = static_cast<std::int16_t>(echo_y + line_height);
    more = dialogs::YesNoBox("", kMoreQuestion, 1);
  } while (more == 1);
}

}  // namespace app
