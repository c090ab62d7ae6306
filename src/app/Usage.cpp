/*
 * Answers what the command line asks about the program itself and sorts its words into known and
 * unknown. RunInfoOptions prints the usage or version text and tells the caller whether to end
 * there. UnknownWordWarnings and UnknownLongOption both split the arguments through SwitchWords,
 * then test each word against the interactive switches, the batch options or both. The functions
 * keep no state; the two word lists are constant, and the usage text repeats their entries by
 * hand, so a new switch has to be added in both places.
 */
#include "app/Usage.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/dos/Dos.h"

#ifndef PLOTIX_VERSION
// Only a fallback: a PLOTIX_VERSION defined by the build takes precedence, and VersionText joins
// whichever holds, so it must be a string literal.
#define PLOTIX_VERSION "1.11"
#endif

namespace app {

namespace {

// The interactive program's switches, whole words compared in upper case.
constexpr const char* kSwitches[] = {
    "DEMO",   "/DEMO",  "/D",      "/DD",      "/NOHALT",  "/XMS-",    "/XMS+",   "/SAVEBACK-",
    "/SAVEBACK+", "/REDRAW+", "/REDRAW-", "/PAGES+", "/PAGES-", "/FONT",  "/PC",     "/HI",
    "/NOMOUSE", "/VGA",   "/EGA",    "/CGA",     "/MCGA",    "/IBM8514",
    "/CONTRAST", "/CONTRAST-",
};
// Options that mean something only to the batch mode.
constexpr const char* kBatchOptions[] = {"--demo", "--cp866", "--csv", "--strict", "--chart"};

// The cast to unsigned char matters: std::toupper is undefined for negative values other than EOF,
// and the bytes of UTF-8 Cyrillic are negative where char is signed.
std::string Upper(std::string_view w) {
  std::string s(w);
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The word is raised to upper case once and compared whole, so "/NoHalt" matches "/NOHALT" but
// "/NOHALTS" does not. Entries of kSwitches therefore have to be written in upper case, or they
// could not match.
bool IsProgramSwitch(std::string_view word) {
  const std::string up = Upper(word);
  for (const char* s : kSwitches)
    if (up == s) return true;
  // "/CC" and a whole number: the colour of cleared areas.
  if (up.size() > 3 && up.compare(0, 3, "/CC") == 0) {
    // Index 3 is the first character after "/CC"; the size test above guarantees that it exists.
    // "/CC3" passes with one digit, "/CC-12" skips the sign and then checks "12", and "/CC3x"
    // fails at the x. The size of the number is not examined.
    std::size_t i = 3;
    if (up[i] == '-' || up[i] == '+') ++i;
    // A sign with nothing after it, as in "/CC-", is no number; without this test the digit loop
    // would run zero times and accept it.
    if (i == up.size()) return false;
    for (; i < up.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(up[i]))) return false;
    return true;
  }
  return false;
}

namespace {

// The words of args as the switches are read: separated by blanks and tabs, also within one
// argument.
std::vector<std::string_view> SwitchWords(const std::vector<std::string_view>& args) {
  // The words are views into the characters of args, not copies, so they are valid only as long as
  // the strings behind args are.
  std::vector<std::string_view> words;
  for (std::string_view arg : args) {
    std::size_t i = 0;
    while (i < arg.size()) {
      while (i < arg.size() && (arg[i] == ' ' || arg[i] == '\t'))
        ++i;
      std::size_t j = i;
      while (j < arg.size() && arg[j] != ' ' && arg[j] != '\t')
        ++j;
      // Blanks at the end of an argument leave i and j both at its size, and no empty word is
      // stored. For "/VGA /HI " the words are 0 to 4 and 5 to 8; the third round starts at 8,
      // skips to 9 and adds nothing.
      if (j > i) words.push_back(arg.substr(i, j - i));
      i = j;
    }
  }
  return words;
}

// Compared exactly, unlike the switches: "--CSV" is not a batch option.
bool IsBatchOption(std::string_view word) {
  for (const char* o : kBatchOptions)
    if (word == o) return true;
  return false;
}

}  // namespace

// The lines come in the order of the words, one for each unknown word, repeats included. A batch
// option gets a line too, with its own wording: it is a real option but has no effect without
// --batch. So "/VGA --csv abc" gives two lines, the first for --csv and the second for abc.
std::vector<std::string> UnknownWordWarnings(const std::vector<std::string_view>& args) {
  std::vector<std::string> lines;
  for (std::string_view word : SwitchWords(args)) {
    if (IsProgramSwitch(word)) continue;
    lines.push_back("plotix: «" + std::string(word) + "» " +
                    (IsBatchOption(word) ? "действует только вместе с --batch" : "- не ключ программы") +
                    ", пропущено (ключи: plotix --help)");
  }
  return lines;
}

std::string UnknownLongOption(const std::vector<std::string_view>& args) {
  // A bare "--" is let through by the size test. Only the batch options are exempt, so "--batch",
  // "--load" or "--send" would be returned as well if still among args; the caller has to deal
  // with those before asking. The result is a copy and does not depend on the storage of args.
  for (std::string_view word : SwitchWords(args))
    if (word.size() > 2 && word.substr(0, 2) == "--" && !IsBatchOption(word)) return std::string(word);
  return {};
}

std::string VersionText() {
  return std::string("plotix ") + PLOTIX_VERSION +
         "\nРасчет сетевого графика по методу критического пути.\n";
}

// The fixed part is one literal joined from adjacent strings, with columns aligned by hand. The
// defaults it quotes, such as 18 for PLOTIX_ENTRY_EVENTS, are typed text and do not follow the
// constants in the code. The last lines are built at each call, since the directories are looked
// up at run time.
std::string UsageText() {
  std::string t;
  t += "Расчет сетевого графика по методу критического пути.\n"
       "\n"
       "  plotix [ключи]                      программа в окне\n"
       "  plotix --load ФАЙЛ.cpn [ключи]      программа с сетью из файла, уже рассчитанной\n"
       "  plotix --batch ФАЙЛ|- [--cp866] [--csv] [--chart ФАЙЛ.png] [--strict]\n"
       "                                      таблица результатов сети из файла (- : стандартный ввод)\n"
       "  plotix --batch --demo [--cp866] [--csv] [--chart ФАЙЛ.png]\n"
       "                                      таблица результатов демонстрационной сети\n"
       "  plotix --send ИМЯ ТЕКСТ...          сообщение по сети пользователю ИМЯ\n"
       "  plotix --help, -h                   эта справка\n"
       "  plotix --version                    версия\n"
       "\n"
       "Ключи (целые слова, регистр букв не важен):\n"
       "  DEMO, /DEMO, /D          демонстрационный режим: F5 берет пример сети из 15 работ\n"
       "  /DD                      запись нажатий клавиш в plotix.dem во временном каталоге\n"
       "  /VGA /EGA /CGA /MCGA /IBM8514   адаптер и его режим вместо найденного\n"
       "  /HI                      старший режим адаптера (/VGA /HI: 640x480)\n"
       "  /NoMouse                 запуск графики не трогает драйвер мыши\n"
       "  /NoHalt                  нехватка памяти отменяет операцию, а не программу\n"
       "  /XMS-, /XMS+             запретить или разрешить расширенную память\n"
       "  /SaveBack-, /SaveBack+, /ReDraw+, /ReDraw-, /Pages+, /Pages-\n"
       "                           как сохраняются и перерисовываются закрытые части экрана\n"
       "  /CCn                     цвет n для очищаемых областей (например /CC3)\n"
       "  /FONT                    меню штриховым шрифтом\n"
       "  /pc                      другая цветовая схема\n"
       "  /CONTRAST, /CONTRAST-    контрастные цвета: все надписи читаются легко (запоминается\n"
       "                           в настройках, раздел Screen, ключ Contrast), или обычные\n"
       "\n"
       "Пакетный режим: по одной работе в строке, четыре числа через пробел:\n"
       "начальный пункт, конечный пункт, время, количество людей, затем название работы;\n"
       "строки с # пропускаются. Пункты до 999999; файл CSV, записанный --csv, тоже читается.\n"
       "  --csv                    таблица в виде CSV (числа без округления)\n"
       "  --chart ФАЙЛ.png         еще и график, как в окне графика, картинкой PNG\n"
       "  --strict                 работа, не учтенная расчетом, отвергает сеть\n"
       "Код завершения: 0 таблица выведена, 1 неверные ключи, 2 данные отвергнуты.\n"
       "Файл сети (.cpn, тип application/x-plotix-network) пишет и читает меню F3 программы.\n"
       "\n"
       "Код завершения программы: 0 обычный выход; 1 графика не запустилась (нет дисплея:\n"
       "сообщение и в stderr, настройки не тронуты) или ключ с -- написан с ошибкой;\n"
       "3 сценарий ввода (PLOTIX_INPUT) исчерпан.\n"
       "\n"
       "Переменные окружения:\n"
       "  PLOTIX_VIDEO             sdl (окно, по умолчанию) или headless (без окна)\n"
       "  PLOTIX_INPUT             сценарий ввода вместо клавиатуры и мыши\n"
       "  PLOTIX_ADAPTER           адаптер: VGA (по умолчанию), EGA, CGA, MCGA, IBM8514\n"
       "  PLOTIX_MOUSE             0: без драйвера мыши\n"
       "  PLOTIX_HEAP              байт основной памяти (по умолчанию 400000)\n"
       "  PLOTIX_ENTRY_EVENTS      последний номер пункта при вводе работ (по умолчанию 18)\n"
       "  PLOTIX_XMS               килобайт расширенной памяти; 0: без XMS (по умолчанию 16384)\n"
       "  PLOTIX_NETSHELL          каталог сети для сообщений; PLOTIX_LOGIN: свое имя в сети\n"
       "  PLOTIX_PRINTER           куда идет PRN: файл (дописывается) или |команда\n"
       "                           (по умолчанию |lp -o cpi=14)\n"
       "  PLOTIX_PRINTER_CHARSET   utf-8 или cp866 (по умолчанию utf-8 для команды, cp866 для файла)\n"
       "  PLOTIX_PRINTER_TIMEOUT   сколько секунд ждать команду печати (по умолчанию 30)\n"
       "  PLOTIX_TABLE_CHARSET     cp866 (по умолчанию, с CR LF) или utf-8 (с LF): сохраняемые\n"
       "                           таблицы; иначе ключ Кодировка раздела [Таблица] настроек\n"
       "  PLOTIX_DRIVE_X           каталог диска X: (C: и Z: - корень /)\n"
       "  TEMP, TMP, TMPDIR        временный каталог\n"
       "  XDG_CONFIG_HOME          где установленная программа хранит настройки (~/.config)\n"
       "  XDG_STATE_HOME           где она ведет журнал ошибок (~/.local/state)\n"
       "  XDG_DATA_HOME            где настройки были прежде (~/.local/share): переносятся\n"
       "\n"
       "Где файлы:\n"
       "  имена, введенные в диалогах, - от каталога, из которого запущена программа;\n";
  const std::string data = platform::ProgramDataDir();
  const std::string user = platform::ProgramUserDir();
  const std::string log = platform::ProgramLogDir();
  // When the error log lies in the same directory as the settings, one line names both; otherwise
  // each gets its own.
  if (log == user) {
    t += "  настройки SAVE/standard.ini и журнал ошибок plotix.err: " + user + "\n";
  } else {
    t += "  настройки SAVE/standard.ini: " + user + "\n";
    t += "  журнал ошибок plotix.err: " + log + "\n";
  }
  t += "  помощь plotix.HLP и шрифты *.ZUL: " + data + "\n";
  t += "  plotix.dem и файлы подкачки: во временном каталоге.\n";
  return t;
}

// Help is searched for through all of args before the version, so "--version --help" prints the
// usage. Whole arguments are compared, without the splitting at blanks that SwitchWords does. -1
// cannot be confused with the exit code 0 and tells the caller to carry on.
int RunInfoOptions(const std::vector<std::string_view>& args) {
  for (std::string_view a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    }
  }
  for (std::string_view a : args) {
    if (a == "--version") {
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    }
  }
  return -1;
}

}  // namespace app
