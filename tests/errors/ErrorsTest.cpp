/*
 * Checks the error numbers and their messages, the error log on disk, the chain of exit procedures
 * and the closing report printed by ErrorDone. The base fixture starts a test machine whose files
 * lie under dir_, fixes the log's clock and clears the secondary codes, so that log text can be
 * compared byte for byte. A derived fixture empties standard input, sets an exit code and error
 * address, and captures what ErrorDone prints. Codes, hooks and the procedure list are globals
 * shared between tests, so the tests set or reset the ones they depend on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "memory/Xms.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "support/Machine.h"
#include "support/Run.h"
#include "util/FilesPaths.h"

namespace fs = std::filesystem;
using namespace errors;

namespace {

// Packs a DOS date and time: years since 1980 from bit 25, month from bit 21, day from 16, hour
// from 11, minutes from 5, and seconds halved in the low five bits. The final 15 therefore means
// 30 seconds, and the log must show 05-03-2024 09:07:30.
std::uint32_t March5th() {
  return ((2024u - 1980) << 25) | (3u << 21) | (5u << 16) | (9u << 11) | (7u << 5) | 15u;
}

// Gives each test a newly started machine and a known error state. The log read back by Log is
// named after the program: PLOTIX.EXE writes PLOTIX.err.
class ErrorsTest : public e2e::MachineTest {
 protected:
  void SetUp() override {
    e2e::MachineOptions machine;
    machine.modules = {{"files", util::InitFilesPaths, util::StopFilesPaths}};
    machine.heap = 100000;
    machine.input = e2e::MachineInput::kNone;
    machine.program = "PLOTIX.EXE";
    StartMachine(machine);
    // Entries are stamped with what this function returns; a running clock would make the exact
    // comparisons below fail.
    LogClock = March5th;
    // Both codes outlive a test. A leftover secondary code, such as the VmmShortage set by the
    // format test, would add a line to the next log entry and upset its line count.
    ErrorExtCode = ErrorCode::Ok;
    memory::XmsLastError = 0;
  }
  std::string Log() {
    return e2e::Slurp(dir_ / "PLOTIX.err");
  }
};

TEST(ErrorText, EveryNamedCodeHasItsNumberAndText) {
  // Written from the message table: the number each name must carry and the text it gives.
  // Codes without a text of their own (success, the list's) are given by number.
  struct Case {
    std::uint16_t number;
    ErrorCode code;
    const char* text;
  } cases[] = {
      {1, ErrorCode::InvalidFunction, "Неверный номер функции"},
      {2, ErrorCode::FileNotFound, "Файл не найден"},
      {3, ErrorCode::PathNotFound, "Путь не найден"},
      {4, ErrorCode::TooManyOpenFiles, "Слишком много открытых файлов"},
      {5, ErrorCode::FileAccessDenied, "Отказано в доступе к файлу"},
      {6, ErrorCode::InvalidFileHandle, "Неверный хэндл файла"},
      {12, ErrorCode::InvalidFileAccessCode, "Неверный код доступа к файлу"},
      {15, ErrorCode::InvalidDrive, "Неверный номер дисковода"},
      {16, ErrorCode::CannotRemoveCurrentDir, "Невозможно удалить текущий каталог"},
      {17, ErrorCode::CannotRenameAcrossDrives, "Невозможно переименовать на другой диск"},
      {18, ErrorCode::NoMoreFiles, "Больше нет файлов"},
      {100, ErrorCode::DiskRead, "Ошибка чтения с диска"},
      {101, ErrorCode::DiskFull, "Нет места на диске"},
      {102, ErrorCode::FileNotAssigned, "Файлу не присвоено имя"},
      {103, ErrorCode::FileNotOpen, "Файл не открыт"},
      {104, ErrorCode::FileNotOpenForInput, "Файл не открыт для чтения"},
      {105, ErrorCode::FileNotOpenForOutput, "Файл не открыт для записи"},
      {106, ErrorCode::InvalidDataFormat, "Неверный формат данных в файле"},
      {150, ErrorCode::DiskWriteProtected, "Диск защищен от записи"},
      {152, ErrorCode::DriveNotReady, "Дисковод не готов"},
      {154, ErrorCode::CrcError, "Ошибка CRC в данных"},
      {156, ErrorCode::DiskSeek, "Ошибка позиционирования на диске"},
      {157, ErrorCode::UnknownMedia, "Неизвестный тип носителя"},
      {158, ErrorCode::SectorNotFound, "Сектор не найден"},
      {159, ErrorCode::PrinterOutOfPaper, "На принтере нет бумаги"},
      {160, ErrorCode::DeviceWriteFault, "Ошибка записи на устройство"},
      {161, ErrorCode::DeviceReadFault, "Ошибка чиения с устройства"},
      {162, ErrorCode::HardwareFailure, "Сбой аппаратуры или SHARE violation"},
      {200, ErrorCode::DivisionByZero, "Деление на ноль"},
      {201, ErrorCode::RangeCheck, "Ошибка диапазона"},
      {202, ErrorCode::StackOverflow, "Переполнение стека"},
      {203, ErrorCode::HeapOverflow, "Недостаточно памяти при вызове GetMem"},
      {204, ErrorCode::InvalidPointer, "Неверный указатель в FreeMem"},
      {205, ErrorCode::FloatOverflow, "Переполнение при операции с плавающей точкой"},
      {207, ErrorCode::InvalidFloatOperation, "Недопустимая операция с плавающей точкой"},
      {208, ErrorCode::OverlayNotInstalled, "Оверлей не инициализирован"},
      {209, ErrorCode::OverlayRead, "Ошибка чтения оверлея"},
      {210, ErrorCode::ObjectNotInitialised, "Объект не инициализирован"},
      {211, ErrorCode::AbstractMethod, "Вызов абстрактного метода"},
      {212, ErrorCode::StreamRegistration, "Ошибка регистрации потока"},
      {213, ErrorCode::CollectionIndex, "Индекс коллекции вне диапазона"},
      {214, ErrorCode::CollectionOverflow, "Переполнение коллекции"},
      {215, ErrorCode::ArithmeticOverflow, "Ошибка арифметического переполнения"},
      {216, ErrorCode::ProtectionFault, "Ошибка защищенного режима(\"Exception 13\")"},
      {1000, ErrorCode::Vmm, "Ошибка в VMM"},
      {1001, ErrorCode::VmmFileRead, "Ошибка чтения VMM файла"},
      {1002, ErrorCode::VmmFileWrite, "Ошибка записи VMM файла"},
      {1003, ErrorCode::VmmFileOpen, "Ошибка открытия VMM файла"},
      {1010, ErrorCode::VmmFileSize, "Неверный размер VMM файла"},
      {1020, ErrorCode::VmmShortage, "Недостаточно памяти при работе VMM"},
      {1021, ErrorCode::VmmNilPointer, "Указатель=NIL в VMM"},
      {1022, ErrorCode::VmmNilBuffer, "Буфер=NIL в VMM"},
      {1023, ErrorCode::VmmNilStructure, "Внутренняя структура=NIL в VMM"},
      {1024, ErrorCode::VmmNil, "NIL в VMM"},
      {1025, ErrorCode::VmmNilPathList, "Список путей=NIL в VMM"},
      {1030, ErrorCode::VmmBadHandle, "Неверный дескриптор в VMM"},
      {1031, ErrorCode::VmmBadKind, "Неверный тип памяти в VMM"},
      {1032, ErrorCode::VmmBadPointer, "Неверный указатель в VMM"},
      {1033, ErrorCode::VmmCorruptPointer, "Испорченный указатель в VMM"},
      {1043, ErrorCode::VmmCorruptBuffer, "Испорченный буфер в VMM"},
      {1050, ErrorCode::VmmXms, "Ошибка XMS в VMM"},
      {1101, ErrorCode::WinsManNil, "NIL в модуле WinsMan"},
      {1102, ErrorCode::WinsManBadHandle, "Неверный дескриптор в WinsMan"},
      {1103, ErrorCode::WinsManNilWindow, "Указатель окна=NIL в WinsMan"},
      {1104, ErrorCode::WinsManBadType, "Неверный тип окна в WinsMan"},
      {1107, ErrorCode::WinsManNoWindow, "Неверный дескриптор в WinsMan"},
      {0, ErrorCode::Ok, "Ошибка #0"},
      {900, ErrorCode::ListChainBroken, "Ошибка #900"},
      {901, ErrorCode::ListPastEnd, "Ошибка #901"},
      {902, ErrorCode::ListEmpty, "Ошибка #902"},
      {903, ErrorCode::ListNoNode, "Ошибка #903"},
      {904, ErrorCode::ListBadPos, "Ошибка #904"},
      {906, ErrorCode::ListNil, "Ошибка #906"},
  };
  // Each row is checked three ways: name to number, text by name and text by number. The first
  // check catches a renumbered code even if its text still fits.
  for (const Case& c : cases) {
    EXPECT_EQ(CodeNumber(c.code), c.number) << c.text;
    EXPECT_EQ(ErrorText(c.code), ShortString(c.text)) << c.number;
    EXPECT_EQ(ErrorText(c.number), ShortString(c.text)) << c.number;
  }
  // Numbers that name no code.
  for (const std::uint16_t number : {7, 206, 899, 1099, 65535})
    EXPECT_EQ(ErrorText(number), ShortString::FromUtf8("Ошибка #" + std::to_string(number))) << number;
  // Codes 1102 and 1107 share one message, so a reader of the text alone cannot tell them apart;
  // the number can.
  EXPECT_EQ(ErrorText(ErrorCode::WinsManNoWindow), ErrorText(ErrorCode::WinsManBadHandle));
  // The driver's text comes through the extended-memory interface, installed at its start.
  memory::XmsInit();
  // A driver error adds its explanation in brackets to message 1050, which the table above expects
  // bare.
  memory::XmsLastError = 0xA0;
  EXPECT_EQ(ErrorText(ErrorCode::VmmXms), ShortString("Ошибка XMS в VMM (No more free extended memory)"));
  // This test has no fixture to clear the driver's code, so it does so itself.
  memory::XmsLastError = 0;
}

TEST_F(ErrorsTest, LogEntriesHaveTheirFormat) {
  // Code 201 has a text of its own, so the given "ignored" must not appear. The address is printed
  // as two 16-bit halves: 0x0E2A0034 becomes 0E2A:0034.
  ErrorLog(ErrorCode::RangeCheck, "ignored", "reported by ErrorDone from module Error", 0x0E2A0034);
  // The file is compared as raw bytes, so the Russian text goes through ShortString to get the
  // same encoding as the log.
  std::string first = "05-03-2024 09:07:30, ERROR # 201 : \"" + ShortString("Ошибка диапазона").Bytes() +
                      "\" at 0E2A:0034\r\n";
  std::string entry = first + "WHERE: reported by ErrorDone from module Error\r\n";
  std::string log = Log();
  ASSERT_EQ(log.substr(0, entry.size()), entry);
  // The memory line must follow WHERE directly. Its figures are not compared, just the labels.
  std::size_t mem = log.find("FreeMem = ", entry.size());
  EXPECT_EQ(mem, entry.size());
  EXPECT_NE(log.find("  MaxMemBlock = "), std::string::npos);
  // 82 characters are the 80 dashes that close an entry plus CR and LF.
  EXPECT_EQ(log.substr(log.size() - 82), std::string(80, '-') + "\r\n");
  // Four line ends: the heading, WHERE, the memory figures and the dashes.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);

  // The number is right-aligned in three places, so 5 gives "#   5" and -3 gives "#  -3". Code 0
  // drops the ERROR part and shows the given text, as does a graphics result. With address 0 the
  // line ends without " at".
  struct Case {
    int code;  // a graphics result where negative
    std::string line;
  } cases[] = {
      {5, "05-03-2024 09:07:30, ERROR #   5 : \"" + ShortString("Отказано в доступе к файлу").Bytes() + "\""},
      {0, "05-03-2024 09:07:30 : \"given\""},
      {-3, "05-03-2024 09:07:30, ERROR #  -3 : \"given\""},
  };
  for (const Case& c : cases) {
    // Entries are appended, so the old file has to go before the next entry can stand at the start
    // of the log.
    fs::remove(dir_ / "PLOTIX.err");
    if (c.code < 0)
      ErrorLogGraphResult(static_cast<std::int16_t>(c.code), "given", "here", 0);
    else
      ErrorLog(static_cast<ErrorCode>(c.code), "given", "here", 0);
    EXPECT_EQ(Log().substr(0, c.line.size() + 2), c.line + "\r\n") << c.code;
  }
  // Entries are appended; a secondary code adds its line.
  ErrorExtCode = ErrorCode::VmmShortage;
  // Nine line ends in all: four from the -3 entry left by the loop's last pass and five from this
  // one, which has the additional line for code 1020.
  ErrorLog(ErrorCode::FileNotFound, "", std::string(100, 'p').c_str(), 0);
  std::string two = Log();
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 9);
  EXPECT_NE(two.find("Extended ERROR code # 1020 : \""), std::string::npos);
  EXPECT_NE(two.find("WHERE: " + std::string(80, 'p') + "\r\n"), std::string::npos);  // cut at 80
}

TEST_F(ErrorsTest, LogThatCannotBeWrittenIsSkipped) {
  fs::create_directories(dir_ / "PLOTIX.err");  // a directory in the way
  // Starts from Ok, so that an error left pending by the failed log write would show up.
  platform::SetIOResult(ErrorCode::Ok);
  ErrorLog(ErrorCode::FileNotFound, "", "x", 0);
  EXPECT_EQ(platform::PendingIOResult(), ErrorCode::Ok);
}

// Each procedure below appends its own number, which lets a test compare the order of calls as a
// list.
std::vector<int> order;
void P1() {
  order.push_back(1);
}
void P2() {
  order.push_back(2);
}
void P3() {
  order.push_back(3);
}
void F1() {
  order.push_back(11);
}
void F2() {
  order.push_back(12);
}
// Plays the exit procedure installed before the chain. The chain hands control back by restoring
// ExitProc and does not call it, so 99 must stay out of the list.
void PlatformProc() {
  order.push_back(99);
}

TEST(ExitChain, AppendedRunLastFirstThenTheFrontOnes) {
  order.clear();
  platform::ExitProc = PlatformProc;
  // Remembers the current ExitProc and puts RunExitChain in its place, so PlatformProc has to be
  // set beforehand.
  InitExitChain();
  EXPECT_EQ(platform::ExitProc, RunExitChain);
  AddExitProc(P1);
  AddExitProc(P2);
  // Position 1 is the front of the list, and the run goes from back to front. The list grows to F1
  // P1 P2, then F2 F1 P1 P2, then gets P3 at the end; read backwards that is 3, 2, 1, 11, 12.
  InsertExitProc(F1, 1);
  InsertExitProc(F2, 1);
  AddExitProc(P3);
  RunExitChain();
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 11, 12}));
  EXPECT_EQ(ExitChain, nullptr);
  EXPECT_EQ(platform::ExitProc, PlatformProc);  // the platform goes on with its own
  order.clear();
  InitExitChain();
  AddExitProc(P1);
  ClearExitProcs();
  RunExitChain();
  EXPECT_TRUE(order.empty());
  platform::ExitProc = nullptr;
}

class ErrorDoneTest : public ErrorsTest {
 protected:
  void SetUp() override {
    ErrorsTest::SetUp();
    // Nobody is at a terminal: the report must not wait.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    platform::ErrorAddr = 0;
  }
  // Plays the end of a program: sets the exit code and error address, runs ErrorDone and returns
  // its output. ErrorDone changes both globals, so callers can inspect them afterwards.
  std::string Done(int code, std::uintptr_t addr) {
    platform::ExitCode = code;
    platform::ErrorAddr = addr;
    testing::internal::CaptureStdout();
    ErrorDone();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(ErrorDoneTest, ReportsAndExitCodes) {
  // With address 0, code 3 counts as a normal end and 255 as Ctrl-Break; the row with an address
  // is reported as an error. Address 0x12345 is split into 0001:2345. Exit code 234 for error 1020
  // is not its low byte, which would be 252.
  struct Case {
    int code;
    std::uintptr_t addr;
    std::string out;
    int exit_code;
  } cases[] = {
      {0, 0, "\nПрограмма завершена нормально. Код завершения : 0.\n", 0},
      {3, 0, "\nПрограмма завершена нормально. Код завершения : 3.\n", 3},
      {255, 0, "\nПрограмма прервана по <Ctrl-Break> !\n", 255},
      {1020, 0x12345,
       "\nОШИБКА 1020: \"Недостаточно памяти при работе VMM\" по адресу 0001:2345 !\n"
       "Пожалуйста, сообщите об ошибке автору программы!\nERROR! Press <Enter> to exit...\n",
       234},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Done(c.code, c.addr), c.out) << c.code;
    EXPECT_EQ(platform::ExitCode, c.exit_code);
    EXPECT_EQ(platform::ErrorAddr, 0u);  // cleared
  }
  // The error row is logged as well as printed. 1020 is wider than the three places and appears in
  // full.
  EXPECT_NE(Log().find(", ERROR # 1020 : "), std::string::npos);
  EXPECT_NE(Log().find(" at 0001:2345\r\n"), std::string::npos);
  // Silences even the normal-end message that code 5 with address 0 would otherwise give. The flag
  // is global and is switched on again below.
  ErrorMsgOn = false;
  EXPECT_EQ(Done(5, 0), "");
  ErrorMsgOn = true;
}

TEST_F(ErrorDoneTest, SecondaryCodeJoinsTheReportCutAt90) {
  ErrorExtCode = ErrorCode::VmmNil;
  std::string out = Done(204, 0x10);
  EXPECT_NE(
      out.find(
          "ОШИБКА 204: \"Неверный указатель в FreeMem\" по адресу 0000:0010 !\r\nExtended ERROR code # "),
      std::string::npos)
      << out;
  // Skips the opening line feed and stops before the one ending the Extended line, so the 90
  // covers both lines and the CR LF between them.
  std::string report = out.substr(1, out.find('\n', out.find("Extended")) - 1);
  // Counted after conversion, because a Cyrillic letter takes two bytes in UTF-8 and the byte
  // length would be larger.
  EXPECT_EQ(ShortString::FromUtf8(report).Length(), 90);
}

int breaks_before = 0;
void Previous() {
  ++breaks_before;
}

TEST_F(ErrorDoneTest, HooksGoInAndComeBackOut) {
  // The old handlers must be in place before ErrorInit, which hooks its own over them; ErrorDone
  // then has to bring back exactly these.
  platform::SetIntVec(platform::kVecCtrlBreak, Previous);
  platform::SetIntVec(platform::kVecDivide, Previous);
  InitExitChain();
  ErrorInit();
  EXPECT_NE(platform::GetIntVec(platform::kVecCtrlBreak), Previous);
  BreakCount = 0;
  for (int i = 0; i < 8; ++i)
    platform::RaiseInterrupt(platform::kVecCtrlBreak);
  EXPECT_EQ(BreakCount, 8);  // still running: eight are ignored
  Done(0, 0);
  EXPECT_EQ(platform::GetIntVec(platform::kVecCtrlBreak), Previous);
  EXPECT_EQ(platform::GetIntVec(platform::kVecDivide), Previous);
  // Empties the chain and takes RunExitChain off the platform, so that nothing registered here
  // reaches a later test.
  ClearExitProcs();
  platform::ExitProc = nullptr;
}

}  // namespace
