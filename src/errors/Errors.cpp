/*
 * Turns run-time faults, breaks and the end of the program into console messages and entries of a
 * log file. ErrorInit takes over three interrupt vectors and registers ErrorDone, which at exit
 * logs a run error, prints the closing report and gives the vectors back. The public logging calls
 * meet in LogEntry, and both the log and the report add ErrorExtCode when it is set. Two further
 * hooks, for breaks and for an emergency exit key, can be started and stopped separately; they
 * keep the handlers they replace in g_errors.
 */
#include "errors/Errors.h"

#include <unistd.h>

#include <cstdio>

#include "errors/ExitChain.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "text/ConWrite.h"
#include "text/DateTime.h"
#include "text/NumText.h"
#include "util/FilesPaths.h"

namespace errors {

// Governs just the entry ErrorDone makes for a run error; direct calls of ErrorLog write whatever
// its value.
bool ErrorLogOn = true;
bool ErrorMsgOn = true;
bool ErrorClearAddr = true;
// While this is not Ok, log entries and the run error report carry a second line with this code
// and its text.
ErrorCode ErrorExtCode = ErrorCode::Ok;
std::uint16_t BreakCount = 0;
// With 9, the first eight breaks beep and return, and the ninth beeps and halts the program.
std::uint16_t BreakLimit = 9;
std::uint16_t HookBreakCount = 0;
// Gives the time stamp of each log entry. It can be replaced but must not be null, since LogEntry
// calls it without a check; the two pointers below may be null.
std::uint32_t (*LogClock)() = text::PackedNow;
void (*BeepDriver)(std::uint16_t, std::uint16_t) = nullptr;
ShortString (*XmsErrorDetail)() = nullptr;

namespace {

constexpr int kMaxLogText = 80;
constexpr int kMaxReport = 90;
constexpr int kExitInterrupted = 255;
constexpr int kExitCodeOfHighErrors = 234;
constexpr std::uint16_t kHookBreakLimit = 9;
constexpr std::uint8_t kPauseScan = 0xE1;  // first byte the Pause key sends

// Text attributes of the report, as terminal colours.
constexpr const char* kAttrRed = "\x1b[31m";
constexpr const char* kAttrWhite = "\x1b[97m";
constexpr const char* kAttrGrey = "\x1b[0m";

// The module's own state: the vectors and the exit procedure its hooks took over.
struct ErrorsState {
  platform::InterruptHandler saved_00 = nullptr;
  platform::InterruptHandler saved_04 = nullptr;
  platform::InterruptHandler saved_1b = nullptr;
  // Kept apart from saved_1b because ErrorInit and InitBreakHook can both be in force, each with
  // its own predecessor to put back.
  platform::InterruptHandler hook_saved_1b = nullptr;
  platform::ExitProcType hook_saved_exit = nullptr;
  platform::InterruptHandler saved_09 = nullptr;
};
ErrorsState g_errors;

ShortString Quoted(const ShortString& s) {
  return "\"" + s + "\"";
}
ShortString Cut(const ShortString& s, int n) {
  return s.Length() > n ? s.Copy(1, n) : s;
}

// The high word is the segment and the low word the offset: 0x1234ABCD reads 1234:ABCD.
ShortString SegOfsText(std::uint32_t addr) {
  return text::HexWord(static_cast<std::uint16_t>(addr >> 16)) + ":" +
         text::HexWord(static_cast<std::uint16_t>(addr & 0xFFFF));
}

// Escape codes go out just to a terminal, so redirected output stays plain text. The flush sends
// them before the text that follows by another route.
void SetColour(const char* attr) {
  if (isatty(STDOUT_FILENO)) {
    std::fputs(attr, stdout);
    std::fflush(stdout);
  }
}

// Raises a run error at the faulting address, which gives ErrorDone a non-zero ErrorAddr to
// report.
void DivideHandler() {
  platform::RunError(ErrorCode::DivisionByZero, platform::FaultAddr());
}
// Does nothing on purpose of its place in the vector: an overflow interrupt returns and the
// program goes on.
void OverflowHandler() {}

// Acknowledging the keyboard (port 61h) and the interrupt controller (port 20h) was the
// hardware's business; the emulated vectors need neither.
void BreakHandler() {
  ++BreakCount;
  Beep(360, 90);
  if (BreakCount < BreakLimit) return;
  platform::Halt(0);
}

// The silent counterpart of BreakHandler, with its own counter and a fixed limit: eight breaks are
// swallowed and the ninth halts.
void HookBreakHandler() {
  ++HookBreakCount;
  if (HookBreakCount < kHookBreakLimit) return;
  platform::Halt(0);
}

// Runs as the exit procedure and puts the earlier one back into ExitProc, so the chain continues
// with whatever was there before the hook.
void HookBreakExit() {
  platform::SetIntVec(platform::kVecCtrlBreak, g_errors.hook_saved_1b);
  platform::ExitProc = g_errors.hook_saved_exit;
}

// Alt with Pause ends the program at once. The exit procedures are cleared first, so ErrorDone and
// the others do not run and no report appears. Any other key goes on to the handler that was there
// before; without that call ordinary typing would not reach it.
void KeyboardHook() {
  if ((platform::BiosKeyFlags() & platform::kFlagAlt) && platform::Port60 == kPauseScan) {
    ClearExitProcs();
    platform::Terminate(0);
  }
  if (g_errors.saved_09 != nullptr) g_errors.saved_09();
}

void EmergencyExitDone() {
  platform::SetIntVec(platform::kVecKeyboard, g_errors.saved_09);
}

}  // namespace

// Unnamed codes leave the switch and get a numbered text, so the result is never empty and callers
// can quote it without a check.
ShortString ErrorText(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidFunction:
      return "Неверный номер функции";
    case ErrorCode::FileNotFound:
      return "Файл не найден";
    case ErrorCode::PathNotFound:
      return "Путь не найден";
    case ErrorCode::TooManyOpenFiles:
      return "Слишком много открытых файлов";
    case ErrorCode::FileAccessDenied:
      return "Отказано в доступе к файлу";
    case ErrorCode::InvalidFileHandle:
      return "Неверный хэндл файла";
    case ErrorCode::InvalidFileAccessCode:
      return "Неверный код доступа к файлу";
    case ErrorCode::InvalidDrive:
      return "Неверный номер дисковода";
    case ErrorCode::CannotRemoveCurrentDir:
      return "Невозможно удалить текущий каталог";
    case ErrorCode::CannotRenameAcrossDrives:
      return "Невозможно переименовать на другой диск";
    case ErrorCode::NoMoreFiles:
      return "Больше нет файлов";
    case ErrorCode::DiskRead:
      return "Ошибка чтения с диска";
    case ErrorCode::DiskFull:
      return "Нет места на диске";
    case ErrorCode::FileNotAssigned:
      return "Файлу не присвоено имя";
    case ErrorCode::FileNotOpen:
      return "Файл не открыт";
    case ErrorCode::FileNotOpenForInput:
      return "Файл не открыт для чтения";
    case ErrorCode::FileNotOpenForOutput:
      return "Файл не открыт для записи";
    case ErrorCode::InvalidDataFormat:
      return "Неверный формат данных в файле";
    case ErrorCode::DiskWriteProtected:
      return "Диск защищен от записи";
    case ErrorCode::DriveNotReady:
      return "Дисковод не готов";
    case ErrorCode::CrcError:
      return "Ошибка CRC в данных";
    case ErrorCode::DiskSeek:
      return "Ошибка позиционирования на диске";
    case ErrorCode::UnknownMedia:
      return "Неизвестный тип носителя";
    case ErrorCode::SectorNotFound:
      return "Сектор не найден";
    case ErrorCode::PrinterOutOfPaper:
      return "На принтере нет бумаги";
    case ErrorCode::DeviceWriteFault:
      return "Ошибка записи на устройство";
    case ErrorCode::DeviceReadFault:
      return "Ошибка чиения с устройства";
    case ErrorCode::HardwareFailure:
      return "Сбой аппаратуры или SHARE violation";
    case ErrorCode::DivisionByZero:
      return "Деление на ноль";
    case ErrorCode::RangeCheck:
      return "Ошибка диапазона";
    case ErrorCode::StackOverflow:
      return "Переполнение стека";
    case ErrorCode::HeapOverflow:
      return "Недостаточно памяти при вызове GetMem";
    case ErrorCode::InvalidPointer:
      return "Неверный указатель в FreeMem";
    case ErrorCode::FloatOverflow:
      return "Переполнение при операции с плавающей точкой";
    case ErrorCode::InvalidFloatOperation:
      return "Недопустимая операция с плавающей точкой";
    case ErrorCode::OverlayNotInstalled:
      return "Оверлей не инициализирован";
    case ErrorCode::OverlayRead:
      return "Ошибка чтения оверлея";
    case ErrorCode::ObjectNotInitialised:
      return "Объект не инициализирован";
    case ErrorCode::AbstractMethod:
      return "Вызов абстрактного метода";
    case ErrorCode::StreamRegistration:
      return "Ошибка регистрации потока";
    case ErrorCode::CollectionIndex:
      return "Индекс коллекции вне диапазона";
    case ErrorCode::CollectionOverflow:
      return "Переполнение коллекции";
    case ErrorCode::ArithmeticOverflow:
      return "Ошибка арифметического переполнения";
    case ErrorCode::ProtectionFault:
      return "Ошибка защищенного режима(\"Exception 13\")";
    case ErrorCode::Vmm:
      return "Ошибка в VMM";
    case ErrorCode::VmmFileRead:
      return "Ошибка чтения VMM файла";
    case ErrorCode::VmmFileWrite:
      return "Ошибка записи VMM файла";
    case ErrorCode::VmmFileOpen:
      return "Ошибка открытия VMM файла";
    case ErrorCode::VmmFileSize:
      return "Неверный размер VMM файла";
    case ErrorCode::VmmShortage:
      return "Недостаточно памяти при работе VMM";
    case ErrorCode::VmmNilPointer:
      return "Указатель=NIL в VMM";
    case ErrorCode::VmmNilBuffer:
      return "Буфер=NIL в VMM";
    case ErrorCode::VmmNilStructure:
      return "Внутренняя структура=NIL в VMM";
    case ErrorCode::VmmNil:
      return "NIL в VMM";
    case ErrorCode::VmmNilPathList:
      return "Список путей=NIL в VMM";
    case ErrorCode::VmmBadHandle:
      return "Неверный дескриптор в VMM";
    case ErrorCode::VmmBadKind:
      return "Неверный тип памяти в VMM";
    case ErrorCode::VmmBadPointer:
      return "Неверный указатель в VMM";
    case ErrorCode::VmmCorruptPointer:
      return "Испорченный указатель в VMM";
    case ErrorCode::VmmCorruptBuffer:
      return "Испорченный буфер в VMM";
    case ErrorCode::VmmXms: {
      ShortString s = "Ошибка XMS в VMM";
      // The XMS text is the one case with a part supplied at run time; with no supplier, or an
      // empty detail, the plain text stands alone.
      if (XmsErrorDetail != nullptr) {
        const ShortString detail = XmsErrorDetail();
        if (!detail.Empty()) s += " (" + detail + ")";
      }
      return s;
    }
    case ErrorCode::WinsManNil:
      return "NIL в модуле WinsMan";
    case ErrorCode::WinsManBadHandle:
      return "Неверный дескриптор в WinsMan";
    case ErrorCode::WinsManNilWindow:
      return "Указатель окна=NIL в WinsMan";
    case ErrorCode::WinsManBadType:
      return "Неверный тип окна в WinsMan";
    case ErrorCode::WinsManNoWindow:
      return "Неверный дескриптор в WinsMan";
    // Codes without a text of their own, and any code that is not named, are given by number.
    case ErrorCode::Ok:
    case ErrorCode::ListChainBroken:
    case ErrorCode::ListPastEnd:
    case ErrorCode::ListEmpty:
    case ErrorCode::ListNoNode:
    case ErrorCode::ListBadPos:
    case ErrorCode::ListNil:
      break;
  }
  return "Ошибка #" + text::NumStr(Real(CodeNumber(code)), 1);
}

// The log takes the program's own path and name with the extension .err, so it does not depend on
// the current directory when that path is absolute.
ShortString ErrorLogName() {
  return util::ChangeExt(platform::ParamStr(0), ".err");
}

namespace {

// One entry; a code of 0 or below quotes the given text.
void LogEntry(std::int32_t code, const ShortString& text_in, const ShortString& place, std::uint32_t addr) {
  // Reading IOResult clears an error left by earlier file work, which by Pascal's rules would
  // otherwise hold up the operations below.
  platform::IOResult();
  platform::FileVar f;
  // OF_APPEND creates the file when it is missing.
  if (util::OpenFile(f, 0, ErrorLogName(), util::OF_TEXT | util::OF_APPEND) != ErrorCode::Ok) {
    // A log that cannot be opened is given up quietly, and the error is cleared so that the
    // caller's next IOResult does not pick it up.
    platform::IOResult();
    return;
  }
  ShortString line = text::DateTimeStr(LogClock(), "-", ":");
  // Three cases: code 0 shows no number and quotes the given text; a negative code shows its
  // number and still quotes the given text; a positive code shows its number and quotes ErrorText,
  // leaving text_in unused.
  if (code != 0) line += ", ERROR # " + text::NumStr(Real(code), 3);
  line += " : " + Quoted(code <= 0 ? Cut(text_in, kMaxLogText) : ErrorText(static_cast<std::uint16_t>(code)));
  if (addr != 0) line += " at " + SegOfsText(addr);
  platform::WriteLine(f, line);
  if (ErrorExtCode != ErrorCode::Ok) {
    platform::WriteLine(f, "Extended ERROR code # " + text::NumStr(Real(CodeNumber(ErrorExtCode)), 3) +
                               " : " + Quoted(ErrorText(ErrorExtCode)));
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

}  // namespace

void ErrorLog(ErrorCode code, const ShortString& text, const ShortString& place, std::uint32_t addr) {
  LogEntry(CodeNumber(code), text, place, addr);
}

// Graphics results are negative on failure, so the entry shows the number together with the
// caller's text instead of looking the number up among the error codes.
void ErrorLogGraphResult(std::int16_t result, const ShortString& text, const ShortString& place,
                         std::uint32_t addr) {
  LogEntry(result, text, place, addr);
}

// Runs from the exit chain. A non-zero ErrorAddr marks a run error; without one the exit code
// alone chooses between the break message and the normal one. The code is copied at the start, so
// log and report show it as it was, before the limit further down is applied.
void ErrorDone() {
  bool run_error = platform::ErrorAddr != 0;
  int code = platform::ExitCode;
  ShortString report;
  if (run_error) {
    std::uint32_t addr = platform::SegOfsOf(platform::ErrorAddr);
    if (ErrorLogOn)
      ErrorLog(static_cast<ErrorCode>(code), ShortString(), "reported by ErrorDone from module Error", addr);
    report = "ОШИБКА " + text::NumStr(Real(code), 1) + ": " +
             Quoted(ErrorText(static_cast<std::uint16_t>(code))) + " по адресу " + SegOfsText(addr) + " !";
    if (ErrorExtCode != ErrorCode::Ok) {
      report += "\r\nExtended ERROR code # " + text::NumStr(Real(CodeNumber(ErrorExtCode)), 3) + " : " +
                Quoted(ErrorText(ErrorExtCode));
    }
    // The limit covers the whole report, including the extended line, so a long first line leaves
    // less room for the second.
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
        // At end of input fgets returns null and the end-of-file mark stays on stdin; it is
        // cleared so that later reads are not refused because of it.
        if (std::fgets(line, sizeof line, stdin) == nullptr) std::clearerr(stdin);
      }
    }
  }
  // A process exit status keeps just the low 8 bits, so 256 would come out as 0 and look like
  // success. A code of 300 is reported as 300 but leaves as 234.
  if (platform::ExitCode > 255) platform::ExitCode = kExitCodeOfHighErrors;
  // The vectors go back after the report, so the handlers set by ErrorInit are not withdrawn while
  // the prompt waits for Enter.
  platform::SetIntVec(platform::kVecDivide, g_errors.saved_00);
  platform::SetIntVec(platform::kVecOverflow, g_errors.saved_04);
  platform::SetIntVec(platform::kVecCtrlBreak, g_errors.saved_1b);
  // By the Turbo Pascal convention a non-zero ErrorAddr after the exit procedures means an error
  // still to be announced; zero marks it as dealt with.
  if (ErrorClearAddr) platform::ErrorAddr = 0;
}

// The old vectors are read before the new ones are set. A second call would save this module's own
// handlers as the old ones, and ErrorDone could then no longer restore the real ones.
void ErrorInit() {
  g_errors.saved_00 = platform::GetIntVec(platform::kVecDivide);
  g_errors.saved_04 = platform::GetIntVec(platform::kVecOverflow);
  g_errors.saved_1b = platform::GetIntVec(platform::kVecCtrlBreak);
  platform::SetIntVec(platform::kVecDivide, DivideHandler);
  platform::SetIntVec(platform::kVecOverflow, OverflowHandler);
  platform::SetIntVec(platform::kVecCtrlBreak, BreakHandler);
  InsertExitProc(ErrorDone, 1);
}

void Beep(std::uint16_t hz, std::uint16_t ms) {
  if (BeepDriver != nullptr) BeepDriver(hz, ms);
}

// Call it once for each StopBreakHook: a second start in a row would save the hook as its own
// predecessor, and HookBreakExit would keep putting itself back into ExitProc.
void InitBreakHook() {
  HookBreakCount = 0;
  g_errors.hook_saved_1b = platform::GetIntVec(platform::kVecCtrlBreak);
  platform::SetIntVec(platform::kVecCtrlBreak, HookBreakHandler);
  g_errors.hook_saved_exit = platform::ExitProc;
  platform::ExitProc = HookBreakExit;
}

// Each of the two is put back just when the hook is still the one installed; a handler or exit
// procedure set later stays in place.
void StopBreakHook() {
  if (platform::GetIntVec(platform::kVecCtrlBreak) == HookBreakHandler)
    platform::SetIntVec(platform::kVecCtrlBreak, g_errors.hook_saved_1b);
  if (platform::ExitProc == HookBreakExit) platform::ExitProc = g_errors.hook_saved_exit;
  g_errors.hook_saved_1b = nullptr;
  g_errors.hook_saved_exit = nullptr;
  HookBreakCount = 0;
}

// The previous keyboard handler is saved before the hook goes in, since KeyboardHook passes
// ordinary keys on to it.
void InitEmergencyExit() {
  g_errors.saved_09 = platform::GetIntVec(platform::kVecKeyboard);
  platform::SetIntVec(platform::kVecKeyboard, KeyboardHook);
  AddExitProc(EmergencyExitDone);
}

// If another handler has been installed on top, the vector is left alone. Should that handler
// still call KeyboardHook, the null saved_09 makes it stop there instead of calling through an
// empty pointer.
void StopEmergencyExit() {
  if (platform::GetIntVec(platform::kVecKeyboard) == KeyboardHook)
    platform::SetIntVec(platform::kVecKeyboard, g_errors.saved_09);
  g_errors.saved_09 = nullptr;
}

}  // namespace errors
