#pragma once
// The help file reader: the help settings, the header check, the topic lookup and the
// loading of a topic's lines with its links included and its word forms chosen.
//
// The whole help file sits in one memory block (HelpSettings.file); every entry point
// fetches the block's address afresh, because any heap allocation may move it.
#include <cstdint>

#include "help/HelpFormat.h"
#include "platform/types/Real.h"
#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"

namespace help {

struct HelpSettingsRec {
  Real version;                      // of this reader; not consulted
  char signature[kSignatureLength];  // compared with the file's header
  std::int32_t HelpContext;          // topic of the highlighted choice zone
  std::int32_t BoxHelpTopic;         // topic of message-box buttons
  bool enabled;                      // a valid help file is loaded
  VMMHandle file;                    // the block holding the whole file, 0 for none
  std::uint32_t size;                // bytes of the file, 0 when not given
};
extern HelpSettingsRec HelpSettings;

// The grammatical form (1..4) that picks among the variant word endings.
extern std::uint8_t HelpGender;

// Codes of CheckHelpHeader, FindTopic and LoadTopic.
inline constexpr int kHelpOk = 0;
inline constexpr int kHelpBadMark = 1;       // header: first byte is not "$"
inline constexpr int kHelpBadSignature = 2;  // header: signature differs
inline constexpr int kHelpOldVersion = 3;    // header: version below 3.0
inline constexpr int kHelpShortFile = 4;     // header: the index runs past the end of the file
inline constexpr int kHelpDisabled = 1;      // lookups: help not enabled
inline constexpr int kHelpNotFound = 2;      // lookups: no such topic, or no topics at all
inline constexpr int kHelpBadMode = 10;      // lookups: mode neither 'V' nor 'N'

// Checks the header of a help file image of size bytes; size 0 means unknown and skips the
// index test. A header cut short fails the test of its first missing field.
int CheckHelpHeader(const void* image, std::uint32_t size);

// Mode 'V': key points to a 32-bit topic number; mode 'N': key points to a ShortString
// name, compared upper-cased. The first matching entry is copied to entry.
int FindTopic(const void* key, TopicEntry& entry, char mode);
int FindTopic(std::int32_t number, TopicEntry& entry);
int FindTopic(const ShortString& name, TopicEntry& entry);

// The name stored in an entry (at most 31 characters).
ShortString TopicName(const TopicEntry& entry);

// Appends the lines of topic key to lines (created when nil): links included in their
// place, word forms chosen by HelpGender. A link back into a topic that is being included
// already (a cycle) is left out, so that a faulty file cannot recurse without end.
int LoadTopic(std::int32_t key, util::LinkList*& lines);

// Replaces every group `a/b/c/d` of text with the variant numbered by the form; a missing
// variant gives nothing.
ShortString ChooseVariant(const ShortString& text);
ShortString ChooseVariant(const ShortString& text, int form);

// The target name of the link in line ("{name}" or "{label:name}", trimmed, at most 31
// characters); false when the line holds no link.
bool FindLink(const ShortString& line, ShortString& name);

}  // namespace help
