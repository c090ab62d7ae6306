#include "errors/Errors.h"

#include <unistd.h>

#include <cstdio>

#include "errors/ExitChain.h"
#include "memory/Xms.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "text/Console.h"
#include "text/DateTime.h"
#include "text/NumText.h"
#include "util/FilesPaths.h"

namespace errors {

bool ErrorLogOn = true;
bool ErrorMsgOn = true;
bool ErrorClearAddr = true;
std::uint16_t ErrorExtCode = 0;
std::uint16_t BreakCount = 0;
std::uint16_t BreakLimit = 9;
std::uint16_t HookBreakCount = 0;
std::uint32_t (*LogClock)() = text::PackedNow;
void (*BeepDriver)(std::uint16_t, std::uint16_t) = nullptr;

namespace {

constexpr int kMaxLogText = 80;
constexpr int kMaxReport = 90;
constexpr int kExitInterrupted = 255;
constexpr int kExitCodeOfHighErrors = 234;
constexpr int kRunErrorDivide = 200;
constexpr std::uint16_t kHookBreakLimit = 9;
constexpr std::uint8_t kPauseScan = 0xE1;  // first byte the Pause key sends

// Text attributes of the report, as terminal colours.
constexpr const char* kAttrRed = "\x1b[31m";
constexpr const char* kAttrWhite = "\x1b[97m";
constexpr const char* kAttrGrey = "\x1b[0m";

platform::InterruptHandler saved_00 = nullptr;
platform::InterruptHandler saved_04 = nullptr;
platform::InterruptHandler saved_1b = nullptr;
platform::InterruptHandler hook_saved_1b = nullptr;
platform::ExitProcType hook_saved_exit = nullptr;
platform::InterruptHandler saved_09 = nullptr;

ShortString Quoted(const ShortString& s) {
  return "\"" + s + "\"";
}
ShortString Cut(const ShortString& s, int n) {
  return s.Length() > n ? s.Copy(1, n) : s;
}

ShortString SegOfsText(std::uint32_t addr) {
  return text::HexWord(static_cast<std::uint16_t>(addr >> 16)) + ":" +
         text::HexWord(static_cast<std::uint16_t>(addr & 0xFFFF));
}

void SetColour(const char* attr) {
  if (isatty(STDOUT_FILENO)) {
    std::fputs(attr, stdout);
    std::fflush(stdout);
  }
}

void DivideHandler() {
  platform::RunError(kRunErrorDivide, platform::FaultAddr());
}
void OverflowHandler() {}

// Acknowledging the keyboard (port 61h) and the interrupt controller (port 20h) was the
// hardware's business; the emulated vectors need neither.
void BreakHandler() {
  ++BreakCount;
  Beep(360, 90);
  if (BreakCount < BreakLimit) return;
  platform::Halt(0);
}

void HookBreakHandler() {
  ++HookBreakCount;
  if (HookBreakCount < kHookBreakLimit) return;
  platform::Halt(0);
}

void HookBreakExit() {
  platform::SetIntVec(platform::kVecCtrlBreak, hook_saved_1b);
  platform::ExitProc = hook_saved_exit;
}

void KeyboardHook() {
  if ((platform::BiosKeyFlags() & platform::kFlagAlt) && platform::Port60 == kPauseScan) {
    ClearExitProcs();
    platform::Terminate(0);
  }
  if (saved_09 != nullptr) saved_09();
}

void EmergencyExitDone() {
  platform::SetIntVec(platform::kVecKeyboard, saved_09);
}

}  // namespace

ShortString ErrorText(std::uint16_t code) {
  switch (code) {
    case 1:
      return "Неверный номер функции";
    case 2:
      return "Файл не найден";
    case 3:
      return "Путь не найден";
    case 4:
      return "Слишком много открытых файлов";
    case 5:
      return "Отказано в доступе к файлу";
    case 6:
      return "Неверный хэндл файла";
    case 12:
      return "Неверный код доступа к файлу";
    case 15:
      return "Неверный номер дисковода";
    case 16:
      return "Невозможно удалить текущий каталог";
    case 17:
      return "Невозможно переименовать на другой диск";
    case 18:
      return "Больше нет файлов";
    case 100:
      return "Ошибка чтения с диска";
    case 101:
      return "Нет места на диске";
    case 102:
      return "Файлу не присвоено имя";
    case 103:
      return "Файл не открыт";
    case 104:
      return "Файл не открыт для чтения";
    case 105:
      return "Файл не открыт для записи";
    case 106:
      return "Неверный формат данных в файле";
    case 150:
      return "Диск защищен от записи";
    case 152:
      return "Дисковод не готов";
    case 154:
      return "Ошибка CRC в данных";
    case 156:
      return "Ошибка позиционирования на диске";
    case 157:
      return "Неизвестный тип носителя";
    case 158:
      return "Сектор не найден";
    case 159:
      return "На принтере нет бумаги";
    case 160:
      return "Ошибка записи на устройство";
    case 161:
      return "Ошибка чиения с устройства";
    case 162:
      return "Сбой аппаратуры или SHARE violation";
    case 200:
      return "Деление на ноль";
    case 201:
      return "Ошибка диапазона";
    case 202:
      return "Переполнение стека";
    case 203:
      return "Недостаточно памяти при вызове GetMem";
    case 204:
      return "Неверный указатель в FreeMem";
    case 205:
      return "Переполнение при операции с плавающей точкой";
    case 207:
      return "Недопустимая операция с плавающей точкой";
    case 208:
      return "Оверлей не инициализирован";
    case 209:
      return "Ошибка чтения оверлея";
    case 210:
      return "Объект не инициализирован";
    case 211:
      return "Вызов абстрактного метода";
    case 212:
      return "Ошибка регистрации потока";
    case 213:
      return "Индекс коллекции вне диапазона";
    case 214:
      return "Переполнение коллекции";
    case 215:
      return "Ошибка арифметического переполнения";
    case 216:
      return "Ошибка защищенного режима(\"Exception 13\")";
    case 1000:
      return "Ошибка в VMM";
    case 1001:
      return "Ошибка чтения VMM файла";
    case 1002:
      return "Ошибка записи VMM файла";
    case 1003:
      return "Ошибка открытия VMM файла";
    case 1010:
      return "Неверный размер VMM файла";
    case 1020:
      return "Недостаточно памяти при работе VMM";
    case 1021:
      return "Указатель=NIL в VMM";
    case 1022:
      return "Буфер=NIL в VMM";
    case 1023:
      return "Внутренняя структура=NIL в VMM";
    case 1024:
      return "NIL в VMM";
    case 1025:
      return "Список путей=NIL в VMM";
    case 1030:
      return "Неверный дескриптор в VMM";
    case 1031:
      return "Неверный тип памяти в VMM";
    case 1032:
      return "Неверный указатель в VMM";
    case 1033:
      return "Испорченный указатель в VMM";
    case 1043:
      return "Испорченный буфер в VMM";
    case 1050: {
      ShortString s = "Ошибка XMS в VMM";
      if (memory::XmsLastError != 0) s += " (" + memory::XmsErrorText(memory::XmsLastError) + ")";
      return s;
    }
    case 1101:
      return "NIL в модуле WinsMan";
    case 1102:
      return "Неверный дескриптор в WinsMan";
    case 1103:
      return "Указатель окна=NIL в WinsMan";
    case 1104:
      return "Неверный тип окна в WinsMan";
    case 1107:
      return "Неверный дескриптор в WinsMan";
    default:
      break;
  }
  return "Ошибка #" + text::NumStr(Real(code), 1);
}

ShortString ErrorLogName() {
  return util::ChangeExt(platform::ParamStr(0), ".err");
}

void ErrorLog(int code, const ShortString& text_in, const ShortString& place, std::uint32_t addr) {
  platform::IOResult();
  platform::FileVar f;
  // OF_APPEND creates the file when it is missing.
  if (util::OpenFile(f, 0, ErrorLogName(), util::OF_TEXT | util::OF_APPEND) != 0) {
    platform::IOResult();
    return;
  }
  ShortString line = text::DateTimeStr(LogClock(), "-", ":");
  if (code != 0) line += ", ERROR # " + text::NumStr(Real(code), 3);
  line += " : " + Quoted(code <= 0 ? Cut(text_in, kMaxLogText) : ErrorText(static_cast<std::uint16_t>(code)));
  if (addr != 0) line += " at " + SegOfsText(addr);
  platform::WriteLine(f, line);
  if (ErrorExtCode != 0) {
    platform::WriteLine(f, "Extended ERROR code # " + text::NumStr(Real(ErrorExtCode), 3) + " : " +
                               Quoted(ErrorText(ErrorExtCode)));
  }
  platform::WriteLine(f, "WHERE: " + Cut(place, kMaxLogText));
  platform::WriteLine(f, "FreeMem = " + text::NumStr(Real(platform::MemAvail()), 1) +
                             "  MaxMemBlock = " + text::NumStr(Real(platform::MaxAvail()), 1));
  platform::WriteLine(f, ShortString::Chars('-', 80));
  util::CloseFile(f);
  // Short of memory OpenFile may not have recorded the file; it is closed all the same.
  platform::IOResult();
  if (f.mode != platform::fmClosed) platform::Close(f);
  platform::IOResult();
}

void ErrorDone() {
  bool run_error = platform::ErrorAddr != 0;
  int code = platform::ExitCode;
  ShortString report;
  if (run_error) {
    std::uint32_t addr = platform::SegOfsOf(platform::ErrorAddr);
    if (ErrorLogOn) ErrorLog(code, ShortString(), "reported by ErrorDone from module Error", addr);
    report = "ОШИБКА " + text::NumStr(Real(code), 1) + ": " +
             Quoted(ErrorText(static_cast<std::uint16_t>(code))) + " по адресу " + SegOfsText(addr) + " !";
    if (ErrorExtCode != 0) {
      report += "\r\nExtended ERROR code # " + text::NumStr(Real(ErrorExtCode), 3) + " : " +
                Quoted(ErrorText(ErrorExtCode));
    }
    report = Cut(report, kMaxReport);
  } else if (code == kExitInterrupted) {
    report = "Программа прервана по <Ctrl-Break> !";
  } else {
    report = "Программа завершена нормально. Код завершения : " + text::NumStr(Real(code), 1) + ".";
  }
  if (ErrorMsgOn) {
    text::ConWriteLn(ShortString());
    text::ConWriteLn(report);
    if (run_error) {
      SetColour(kAttrRed);
      text::ConWriteLn("Пожалуйста, сообщите об ошибке автору программы!");
      SetColour(kAttrWhite);
      text::ConWriteLn("ERROR! Press <Enter> to exit...");
      SetColour(kAttrGrey);
      // Only a person at a terminal can answer; a pipe or a file goes on at once.
      if (isatty(STDIN_FILENO)) {
        char line[256];
        if (std::fgets(line, sizeof line, stdin) == nullptr) std::clearerr(stdin);
      }
    }
  }
  if (platform::ExitCode > 255) platform::ExitCode = kExitCodeOfHighErrors;
  platform::SetIntVec(platform::kVecDivide, saved_00);
  platform::SetIntVec(platform::kVecOverflow, saved_04);
  platform::SetIntVec(platform::kVecCtrlBreak, saved_1b);
  if (ErrorClearAddr) platform::ErrorAddr = 0;
}

void ErrorInit() {
  saved_00 = platform::GetIntVec(platform::kVecDivide);
  saved_04 = platform::GetIntVec(platform::kVecOverflow);
  saved_1b = platform::GetIntVec(platform::kVecCtrlBreak);
  platform::SetIntVec(platform::kVecDivide, DivideHandler);
  platform::SetIntVec(platform::kVecOverflow, OverflowHandler);
  platform::SetIntVec(platform::kVecCtrlBreak, BreakHandler);
  InsertExitProc(ErrorDone, 1);
}

void Beep(std::uint16_t hz, std::uint16_t ms) {
  if (BeepDriver != nullptr) BeepDriver(hz, ms);
}

void InitBreakHook() {
  HookBreakCount = 0;
  hook_saved_1b = platform::GetIntVec(platform::kVecCtrlBreak);
  platform::SetIntVec(platform::kVecCtrlBreak, HookBreakHandler);
  hook_saved_exit = platform::ExitProc;
  platform::ExitProc = HookBreakExit;
}

void InitEmergencyExit() {
  saved_09 = platform::GetIntVec(platform::kVecKeyboard);
  platform::SetIntVec(platform::kVecKeyboard, KeyboardHook);
  AddExitProc(EmergencyExitDone);
}

}  // namespace errors
