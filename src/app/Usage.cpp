#include "app/Usage.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/dos/Dos.h"

#ifndef PLOTIX_VERSION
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

std::string Upper(std::string_view w) {
  std::string s(w);
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool IsProgramSwitch(std::string_view word) {
  const std::string up = Upper(word);
  for (const char* s : kSwitches)
    if (up == s) return true;
  // "/CC" and a whole number: the colour of cleared areas.
  if (up.size() > 3 && up.compare(0, 3, "/CC") == 0) {
    std::size_t i = 3;
    if (up[i] == '-' || up[i] == '+') ++i;
    if (i == up.size()) return false;
    for (; i < up.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(up[i]))) return false;
    return true;
  }
  return false;
}

std::vector<std::string> UnknownWordWarnings(const std::vector<std::string_view>& args) {
  std::vector<std::string> lines;
  for (std::string_view arg : args) {
    std::size_t i = 0;
    while (i < arg.size()) {
      while (i < arg.size() && (arg[i] == ' ' || arg[i] == '\t'))
        ++i;
      std::size_t j = i;
      while (j < arg.size() && arg[j] != ' ' && arg[j] != '\t')
        ++j;
      const std::string_view word = arg.substr(i, j - i);
      i = j;
      if (word.empty() || IsProgramSwitch(word)) continue;
      bool batch_only = false;
      for (const char* o : kBatchOptions)
        batch_only = batch_only || word == o;
      lines.push_back("plotix: «" + std::string(word) + "» " +
                      (batch_only ? "действует только вместе с --batch" : "- не ключ программы") +
                      ", пропущено (ключи: plotix --help)");
    }
  }
  return lines;
}

std::string VersionText() {
  return std::string("plotix ") + PLOTIX_VERSION +
         "\nРасчет сетевого графика по методу критического пути.\n";
}

std::string UsageText() {
  std::string t;
  t += "Расчет сетевого графика по методу критического пути.\n"
       "\n"
       "  plotix [ключи]                      программа в окне\n"
       "  plotix --load ФАЙЛ [ключи]          программа с сетью из файла, уже рассчитанной\n"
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
       "начальный пункт, конечный пункт, время, количество людей; строки с # пропускаются.\n"
       "  --csv                    таблица в виде CSV (числа без округления)\n"
       "  --chart ФАЙЛ.png         еще и график, как в окне графика, картинкой PNG\n"
       "  --strict                 работа, не учтенная расчетом, отвергает сеть\n"
       "Код завершения: 0 таблица выведена, 1 неверные ключи, 2 данные отвергнуты.\n"
       "\n"
       "Переменные окружения:\n"
       "  PLOTIX_VIDEO             sdl (окно, по умолчанию) или headless (без окна)\n"
       "  PLOTIX_INPUT             сценарий ввода вместо клавиатуры и мыши\n"
       "  PLOTIX_ADAPTER           адаптер: VGA (по умолчанию), EGA, CGA, MCGA, IBM8514\n"
       "  PLOTIX_MOUSE             0: без драйвера мыши\n"
       "  PLOTIX_HEAP              байт основной памяти (по умолчанию 400000)\n"
       "  PLOTIX_XMS               килобайт расширенной памяти; 0: без XMS (по умолчанию 16384)\n"
       "  PLOTIX_NETSHELL          каталог сети для сообщений; PLOTIX_LOGIN: свое имя в сети\n"
       "  PLOTIX_PRINTER           куда идет PRN: файл (дописывается) или |команда\n"
       "                           (по умолчанию |lp -o cpi=14)\n"
       "  PLOTIX_PRINTER_CHARSET   utf-8 или cp866 (по умолчанию utf-8 для команды, cp866 для файла)\n"
       "  PLOTIX_PRINTER_TIMEOUT   сколько секунд ждать команду печати (по умолчанию 30)\n"
       "  PLOTIX_DRIVE_X           каталог диска X: (C: и Z: - корень /)\n"
       "  TEMP, TMP, TMPDIR        временный каталог\n"
       "  XDG_DATA_HOME            где установленная программа хранит свои файлы\n"
       "\n"
       "Где файлы:\n"
       "  имена, введенные в диалогах, - от каталога, из которого запущена программа;\n";
  const std::string data = platform::ProgramDataDir();
  const std::string user = platform::ProgramUserDir();
  t += "  настройки SAVE/standard.ini и журнал ошибок plotix.err: " + user + "\n";
  t += "  помощь plotix.HLP и шрифты *.ZUL: " + data + "\n";
  t += "  plotix.dem и файлы подкачки: во временном каталоге.\n";
  return t;
}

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
