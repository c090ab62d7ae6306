#pragma once
// The language of the run for one test's scope, put back at its end:
//
//   const support::UseLanguage english(lang::Language::English);  // the checks read English
#include "platform/lang/Lang.h"

namespace support {

class UseLanguage {
 public:
  explicit UseLanguage(lang::Language language) : saved_(lang::Current()) { lang::Use(language); }
  ~UseLanguage() { lang::Use(saved_); }
  UseLanguage(const UseLanguage&) = delete;
  UseLanguage& operator=(const UseLanguage&) = delete;

 private:
  lang::Language saved_;
};

}  // namespace support
