// The language of the run and the lookup of texts: the environment read as GNU programs read
// it, the switches and the setting, the English catalogue compiled into the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/lang/Lang.h"
#include "support/Language.h"

namespace {

using lang::Language;

// Sets the locale variables of one case and puts the test's own back afterwards.
class LocaleEnv {
 public:
  explicit LocaleEnv(const std::map<std::string, std::string>& values) {
    for (const char* name : kNames) {
      if (const char* v = std::getenv(name)) saved_[name] = v;
      unsetenv(name);
    }
    for (const auto& [name, value] : values)
      setenv(name.c_str(), value.c_str(), 1);
  }
  ~LocaleEnv() {
    for (const char* name : kNames) {
      unsetenv(name);
      if (auto it = saved_.find(name); it != saved_.end()) setenv(name, it->second.c_str(), 1);
    }
  }

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::string> saved_;
};

TEST(Language, TheEnvironmentAsGnuProgramsReadIt) {
  struct Case {
    std::map<std::string, std::string> env;
    Language expected;
  };
  const Case cases[] = {
      {{}, Language::Russian},
      {{{"LANG", "C"}}, Language::Russian},
      {{{"LANG", "POSIX"}}, Language::Russian},
      {{{"LANG", "C.UTF-8"}}, Language::Russian},
      {{{"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "en_GB"}}, Language::English},
      {{{"LANG", "en"}}, Language::English},
      {{{"LANG", "ru_RU.UTF-8"}}, Language::Russian},
      {{{"LANG", "de_DE.UTF-8"}}, Language::Russian},  // every other language: Russian
      {{{"LANG", ""}}, Language::Russian},
      // LC_ALL before LC_MESSAGES before LANG; an empty one counts as unset.
      {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, Language::English},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, Language::Russian},
      {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "C"}}, Language::English},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "ru_RU"}, {"LANG", "en_US"}}, Language::Russian},
      // LANGUAGE goes first, the first of ours in its list deciding, but not in the C locale.
      {{{"LANGUAGE", "en"}, {"LANG", "ru_RU.UTF-8"}}, Language::English},
      {{{"LANGUAGE", "de:en_GB:ru"}, {"LANG", "de_DE.UTF-8"}}, Language::English},
      {{{"LANGUAGE", "ru:en"}, {"LANG", "en_US.UTF-8"}}, Language::Russian},
      {{{"LANGUAGE", "de:fr"}, {"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANGUAGE", "en"}, {"LANG", "C"}}, Language::Russian},
      {{{"LANGUAGE", "en"}}, Language::Russian},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& [k, v] : c.env)
      name += k + "=" + v + " ";
    SCOPED_TRACE(name);
    const LocaleEnv env(c.env);
    EXPECT_EQ(lang::FromEnvironment(), c.expected);
  }
}

TEST(Language, SwitchesAndSettingsName) {
  EXPECT_EQ(lang::FromSwitch("/EN"), Language::English);
  EXPECT_EQ(lang::FromSwitch("/en"), Language::English);
  EXPECT_EQ(lang::FromSwitch("/Ru"), Language::Russian);
  EXPECT_EQ(lang::FromSwitch("EN"), std::nullopt);
  EXPECT_EQ(lang::FromSwitch("/ENG"), std::nullopt);
  EXPECT_EQ(lang::FromSetting("EN"), Language::English);
  EXPECT_EQ(lang::FromSetting(" english "), Language::English);
  EXPECT_EQ(lang::FromSetting("ru"), Language::Russian);
  EXPECT_EQ(lang::FromSetting("Russian\r"), Language::Russian);
  EXPECT_EQ(lang::FromSetting("Русский"), std::nullopt);
  EXPECT_EQ(lang::FromSetting(""), std::nullopt);
  EXPECT_EQ(lang::FromSetting("DE"), std::nullopt);
  EXPECT_STREQ(lang::SettingName(Language::English), "EN");
  EXPECT_STREQ(lang::SettingName(Language::Russian), "RU");
}

TEST(Language, TheLastSwitchWinsOverTheEnvironment) {
  const LocaleEnv env(std::map<std::string, std::string>{{"LANG", "en_US.UTF-8"}});
  struct Case {
    std::vector<const char*> argv;
    Language expected;
    bool switched;
  };
  const Case cases[] = {
      {{"plotix"}, Language::English, false},
      {{"plotix", "/RU"}, Language::Russian, true},
      {{"plotix", "/ru", "/DEMO"}, Language::Russian, true},
      {{"plotix", "/RU", "/EN"}, Language::English, true},
      {{"plotix", "/EN", "/RU"}, Language::Russian, true},
      {{"plotix", "RU", "/DEMO"}, Language::English, false},
  };
  for (const Case& c : cases) {
    bool switched = false;
    EXPECT_EQ(lang::Choose(static_cast<int>(c.argv.size()), c.argv.data(), &switched), c.expected)
        << c.argv.size();
    EXPECT_EQ(switched, c.switched) << c.argv.size();
  }
}

TEST(Texts, RussianIsTheTextItselfEnglishComesFromTheCatalogue) {
  const char* exit_label = "вы~Х~од";
  {
    const support::UseLanguage russian(Language::Russian);
    EXPECT_EQ(lang::T(exit_label), exit_label);  // the very text, not a copy
    EXPECT_EQ(lang::T(ShortString(exit_label)), ShortString(exit_label));
  }
  const support::UseLanguage english(Language::English);
  EXPECT_STREQ(lang::T(exit_label), "e~X~it");
  EXPECT_EQ(lang::T(ShortString(exit_label)), ShortString("e~X~it"));
  EXPECT_STREQ(lang::T("Метод критического пути !"), "Critical path method !");
  // Line breaks and button separators are part of the text.
  EXPECT_STREQ(lang::T("\r\x0E~П~родолжить работу\x0E~О~тветить"), "\r\x0E~C~ontinue working\x0E~R~eply");
  // A text the catalogue lacks (not one of the program's: the build refuses those) stays.
  EXPECT_STREQ(lang::T("нет такого текста"), "нет такого текста");
  EXPECT_EQ(lang::English("нет такого текста"), nullptr);
  EXPECT_STREQ(lang::T(""), "");
  // A named constant follows the language of the moment it is used.
  constexpr lang::Text kTitle{lang::N("Выход")};
  EXPECT_EQ(ShortString(kTitle), ShortString("Exit"));
  EXPECT_EQ(kTitle + "!", ShortString("Exit!"));
  EXPECT_EQ("[" + kTitle, ShortString("[Exit"));
  const support::UseLanguage back(Language::Russian);
  EXPECT_EQ(ShortString(kTitle), ShortString("Выход"));
}

TEST(Texts, TheCompiledCatalogueHasTheTranslations) {
  // Looked up from their Russian keys in the catalogue compiled into the program: a few that
  // must read as the batch mode's English did, and some of the screens' (ASCII, as the whole
  // catalogue is: tests/lang/catalogue_check_test.sh).
  EXPECT_STREQ(lang::English("%1, строка %2: %3"), "%1, line %2: %3");
  EXPECT_STREQ(lang::English("%1: нет работ для расчета"), "%1: no works to compute");
  for (const char* russian : {"Выход", "Параметры", "Помогите !!!", "Ошибка на диске!", "Версия..."}) {
    const char* english = lang::English(russian);
    ASSERT_NE(english, nullptr) << russian;
    for (const char* p = english; *p; ++p)
      EXPECT_LT(static_cast<unsigned char>(*p), 0x80) << russian;
  }
}

TEST(Texts, FillPutsTheValuesWhereTheTranslationHasThem) {
  EXPECT_EQ(lang::Fill("%1, line %2: %3", {"net.txt", "4", "missing"}), "net.txt, line 4: missing");
  EXPECT_EQ(lang::Fill("%2 before %1", {"a", "b"}), "b before a");
  EXPECT_EQ(lang::Fill("100%% of %1", {"x"}), "100% of x");
  EXPECT_EQ(lang::Fill("%1 and %3", {"a"}), "a and ");  // a value not given is empty
  EXPECT_EQ(lang::Fill("%1%", {"a"}), "a%");
  EXPECT_EQ(lang::Fill("%1", {"%2"}), "%2");  // a value is not looked into again
}

}  // namespace
