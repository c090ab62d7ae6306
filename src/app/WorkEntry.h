#pragma once
// Work entry: the first step of every calculation. Empties the network, then asks work by
// work for the start event, the end event, the duration and the number of workers, echoing
// each completed work as a line in the result window, until the user answers No to "more ?".
// In demonstration mode the sample network is loaded instead, without any question.
#include <cstdint>

#include "app/Network.h"
#include "platform/types/Real.h"
#include "platform/types/ShortString.h"

namespace app {

// Highest event numbers entry takes: kMaxStartEvent and kLastEvent of the network (16 and 18)
// unless the setting PLOTIX_ENTRY_EVENTS raises the last event (up to kMaxFileEvent; start
// events then go up to one less). Numbers above the last event end entry.
std::int32_t EntryLastEvent();
std::int32_t EntryMaxStartEvent();

// What entry does with a number typed as an event.
enum class EventAnswer : std::uint8_t {
  Accept,    // stored, entry goes on
  EndEntry,  // above 18, or outside what an event byte holds (negative, above 255): entry ends
  Refuse,    // a start event of 17 or 18: a message, then the question again
};
EventAnswer CheckStartEvent(std::int32_t value);
EventAnswer CheckEndEvent(std::int32_t value);

// The echo of one work: both events right-aligned in 8 columns, three blanks, the duration
// with 2 decimals in 8 columns, four blanks, the workers the same way.
ShortString EchoLine(std::int32_t start, std::int32_t end, Real duration, Real workers);

// The titles and texts of the entry boxes.
inline constexpr ShortString kEntryTitle = "Параметры"_s;
inline constexpr ShortString kStartPrompt = "Введите номер начального пункта : "_s;
inline constexpr ShortString kEndPrompt = "Введите номер конечного пункта : "_s;
inline constexpr ShortString kDurationPrompt = "Введите время выполнения работы: "_s;
inline constexpr ShortString kWorkersPrompt = "Введите потребное количество людей : "_s;
inline constexpr ShortString kMoreQuestion = "    Еще ?   "_s;

// Runs entry into the network. The caller clears services::InputAborted before and
// tests it after: set, the user cancelled a question and nothing is to be computed.
void EnterWorks(Network& network);

}  // namespace app
