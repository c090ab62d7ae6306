/*
 * Drives the block manager through its handles and checks where each block ends up: on the heap,
 * in XMS or in a swap file. Fixture tests call Start before anything else, because it brings the
 * manager up with the heap and XMS sizes the case needs. Fill and Holds then write and recheck a
 * byte pattern, which shows that contents survive a move. MemPolicy, VMMError and the report
 * switches are globals shared with the manager, so a test sets those it depends on, and tests that
 * provoke errors put VMMError back to Ok.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/runtime/Runtime.h"
#include "support/Machine.h"
#include "support/Run.h"
#include "util/FilesPaths.h"

namespace fs = std::filesystem;
using namespace memory;

namespace {

// Has static storage, so its address lies outside the platform heap; the foreign-pointer test
// relies on that.
int data_segment_word = 0;

class VMMTest : public e2e::MachineTest {
 protected:
  void Start(std::uint32_t heap, int xms_kb) {
    // The shortage report prompts for Enter; with stdin on /dev/null a read meets end of file at
    // once instead of waiting for a key.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    e2e::MachineOptions machine;
    machine.modules = {{"files", util::InitFilesPaths, util::StopFilesPaths},
                       {"exits", errors::InitExitChain, errors::StopExitChain},
                       {"errors", errors::ErrorInit, nullptr},
                       {"xms", memory::XmsInit, nullptr},
                       {"vmm", memory::InitVMM, memory::StopVMM}};
    machine.heap = heap;
    machine.xms_kb = xms_kb;
    machine.input = e2e::MachineInput::kNone;
    machine.program = "PLOTIX";
    StartMachine(machine);
    errors::ErrorLogOn = false;
    HaltOnMemError = false;
    // SwapDirs holds a DOS path, so it is mapped to a host path before the filesystem checks use
    // it.
    swap_ = platform::HostPath(util::ListGetStr(SwapDirs, 1));
  }
  // FindBlock zeroes a handle that names no block, so h is taken by value and the caller's copy
  // stays intact.
  VMMBlock* Block(VMMHandle h) { return FindBlock(h); }
  // Byte i becomes seed + i * 13 modulo 256: seed 7 gives 7, 20, 33 and so on. Two different seeds
  // differ at every position, so blocks mixed up with each other are noticed. BlockPtr brings a
  // swapped block back into memory first.
  void Fill(VMMHandle h, std::uint8_t seed) {
    void* p = nullptr;
    BlockPtr(h, p);
    ASSERT_NE(p, nullptr);
    auto* b = static_cast<std::uint8_t*>(p);
    for (int i = 0; i < Block(h)->size; ++i)
      b[i] = static_cast<std::uint8_t>(seed + i * 13);
  }
  // Loads the block as Fill does, but a block that cannot be loaded counts as a mismatch instead
  // of stopping the test.
  bool Holds(VMMHandle h, std::uint8_t seed) {
    void* p = nullptr;
    BlockPtr(h, p);
    if (p == nullptr) return false;
    auto* b = static_cast<const std::uint8_t*>(p);
    for (int i = 0; i < Block(h)->size; ++i)
      if (b[i] != static_cast<std::uint8_t>(seed + i * 13)) return false;
    return true;
  }
  std::string swap_;
};

TEST_F(VMMTest, SmallBlockWithPlentyOfHeapStaysInMemory) {
  Start(400000, 1024);
  VMMHandle h = 0;
  NewBlock(h, 1000, 0x31323334);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(Block(h)->kind, mkConv);
  // The tag is stored little-endian: 0x31323334 lies in memory as 34 33 32 31, which reads "4321".
  EXPECT_EQ(std::memcmp(Block(h)->tag, "4321", 4), 0);
  void* p = nullptr;
  BlockPtr(h, p);
  EXPECT_NE(p, nullptr);
  EXPECT_TRUE(fs::is_empty(swap_));
  // The swap directory is this run's own, inside the temporary directory.
  EXPECT_EQ(fs::path(swap_).parent_path(), dir_ / "tmp");
  EXPECT_EQ(fs::status(swap_).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(VMMTest, DiskBlocksAreReadBackAndUnchangedOnesNotRewritten) {
  Start(200000, 0);
  MemPolicy = MemoryPolicy::HeapAndDisk;
  VMMHandle big = 0;
  NewBlock(big, 40000, 0);  // the room left beside the reserve buffer holds this one only
  ASSERT_EQ(Block(big)->kind, mkConv);
  VMMHandle h = 0;
  NewBlock(h, 30000, 0);
  // The swap file is named after the handle, so the "2.mem" below depends on this being the second
  // block.
  ASSERT_EQ(h, 2u);
  EXPECT_EQ(Block(h)->kind, mkDisk);
  fs::path file = fs::path(swap_) / "2.mem";
  ASSERT_TRUE(fs::exists(file));
  // The file has its full size as soon as the block is created, before anything is stored in it.
  EXPECT_EQ(fs::file_size(file), 30000u);
  Fill(h, 7);  // loads it
  EXPECT_TRUE(fs::exists(file));
  UnloadBlock(h);
  ASSERT_EQ(Block(h)->kind, mkDisk);
  EXPECT_TRUE(Holds(h, 7));
  // Change the file behind the manager's back: an unchanged block is not written again.
  {
    // Opening for both reading and writing keeps the contents, so only byte 0 changes.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    f.put('X');
  }
  // Holds left the block loaded and unmodified, so it is dropped without a write and the X in the
  // file survives to be read back.
  UnloadBlock(h);
  void* p = nullptr;
  BlockPtr(h, p);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<char*>(p)[0], 'X');
  // A changed block is.
  static_cast<char*>(p)[1] = 'Y';
  // The Y was stored through the raw pointer with no call to announce it; the manager has to
  // notice the change itself.
  UnloadBlock(h);
  EXPECT_TRUE(fs::exists(file));
  BlockPtr(h, p);
  EXPECT_EQ(static_cast<char*>(p)[1], 'Y');
  DisposeBlock(h);
  EXPECT_EQ(h, 0u);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(VMMTest, HeapShortageSwapsToXmsWhenThereElseToDisk) {
  struct Case {
    int xms;
    std::uint8_t kind;
  } cases[] = {{4096, mkXMS}, {0, mkDisk}};
  for (const Case& c : cases) {
    Start(200000, c.xms);
    VMMHandle h[6] = {};
    for (int i = 0; i < 6; ++i) {
      // Six blocks of 50000 bytes need 300000, more than the 200000 heap, so earlier blocks must
      // move out while later ones are made.
      NewBlock(h[i], 50000, 0);
      ASSERT_NE(h[i], 0u);
      Fill(h[i], static_cast<std::uint8_t>(i));
    }
    // Pushes out the blocks still on the heap too, so that all six can be checked for the same
    // kind.
    UnloadAll();
    for (VMMHandle x : h)
      EXPECT_EQ(Block(x)->kind, c.kind);
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(Holds(h[i], static_cast<std::uint8_t>(i))) << i;
    DoneVMM();
    EXPECT_FALSE(fs::exists(swap_));  // no swap file, no swap directory
    // Called by hand so the next case can Start afresh; the framework calls it once more after the
    // loop.
    TearDown();
  }
}

TEST_F(VMMTest, LockedBlocksStayUnlockedOnesMakeRoom) {
  Start(260000, 4096);
  VMMHandle locked = 0, loose = 0;
  NewBlock(locked, 40000, 0);
  NewBlock(loose, 40000, 0);
  ASSERT_EQ(Block(locked)->kind, mkConv);
  ASSERT_EQ(Block(loose)->kind, mkConv);
  EXPECT_EQ(LockBlock(locked), ErrorCode::Ok);
  EXPECT_FALSE(IsSwappable(locked));
  // With the rest of the heap taken, an allocation elsewhere runs the heap-error hook.
  std::uint32_t rest = platform::MaxAvail();
  void* fill = platform::GetMem(rest);
  // No free piece is left, so this succeeds only if the hook moves the loose block out: its 40000
  // bytes cover the 30000 asked for.
  void* other = platform::GetMem(30000);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Block(locked)->kind, mkConv);
  EXPECT_EQ(Block(loose)->kind, mkXMS);
  UnlockBlock(locked);
  EXPECT_TRUE(IsSwappable(locked));
  EXPECT_EQ(LockBlock(12345), ErrorCode::VmmNilStructure);
  platform::FreeMem(other, 30000);
  platform::FreeMem(fill, rest);
}

TEST_F(VMMTest, ABlockInTheReserveCannotBeLocked) {
  Start(150000, 0);
  MemPolicy = MemoryPolicy::HeapAndDisk;
  VMMHandle h = 0;
  NewBlock(h, 60000, 0);
  ASSERT_EQ(Block(h)->kind, mkDisk);
  // Only the reserve buffer can take it now.
  std::uint32_t rest = platform::MaxAvail() - 1000;
  // Leaves about 1000 bytes in the largest free piece, far too little for the 60000-byte block.
  void* fill = platform::GetMem(rest);
  void* p = nullptr;
  BlockPtr(h, p);
  ASSERT_NE(p, nullptr);
  // The pointer is valid, yet the lock is refused with the same code an unknown handle gets.
  EXPECT_EQ(LockBlock(h), ErrorCode::VmmNilStructure);
  platform::FreeMem(fill, rest);
}

TEST_F(VMMTest, LargeBlocksAreChains) {
  Start(400000, 4096);
  VMMHandle h = 0;
  NewBlockLarge(h, 150000, 0);
  ASSERT_NE(h, 0u);
  std::vector<std::uint16_t> sizes;
  for (VMMHandle x = h; x != 0; x = Block(x)->next)
    sizes.push_back(Block(x)->size);
  // A block's size is held in 16 bits, so 150000 is split as 65520 + 65520 + 18960.
  EXPECT_EQ(sizes, (std::vector<std::uint16_t>{65520, 65520, 18960}));
  EXPECT_EQ(util::ListCount(BlockList), 3);
  DisposeChain(h);
  EXPECT_EQ(util::ListCount(BlockList), 0);
}

TEST_F(VMMTest, HandlesThatNameNoBlock) {
  Start(200000, 0);
  VMMHandle made = 0;
  NewBlock(made, 10, 0);
  for (VMMHandle bad : {VMMHandle{0}, VMMHandle{2}, VMMHandle{999}}) {
    // FindBlock needs a variable it can set to 0.
    VMMHandle h = bad;
    EXPECT_EQ(FindBlock(h), nullptr);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(VMMError, ErrorCode::VmmBadHandle);
  }
  // Starts non-null, so the null seen afterwards must have been written by BlockPtr.
  void* p = &made;
  BlockPtr(0, p);
  EXPECT_EQ(p, nullptr);
  LoadBlock(999);
  EXPECT_EQ(VMMError, ErrorCode::VmmNil);
  UnloadBlock(999);
  EXPECT_EQ(VMMError, ErrorCode::Vmm);
  VMMHandle none = 999;
  DisposeBlock(none);
  EXPECT_EQ(VMMError, ErrorCode::VmmNilStructure);
  EXPECT_EQ(HandleAt(1), made);
  // With one block in the list, position 2 comes round to the first again.
  EXPECT_EQ(HandleAt(2), made);  // positions wrap
  VMMError = ErrorCode::Ok;
}

TEST_F(VMMTest, ForeignPointerIsNotFreed) {
  Start(200000, 0);
  void* p = &data_segment_word;
  testing::internal::CaptureStdout();
  FreeMemVMM(p, 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid Ptr in FreeMemVMM!\n");
  EXPECT_EQ(p, nullptr);
  void* q = platform::GetMem(100);
  EXPECT_TRUE(PtrInHeap(q, 100));
  EXPECT_FALSE(PtrInHeap(&data_segment_word, 4));
  EXPECT_TRUE(PtrBad(&data_segment_word, 4));
  EXPECT_TRUE(PtrBad(nullptr, 4));
}

TEST_F(VMMTest, ShortageReportAndItsSettings) {
  Start(100000, 0);
  ASSERT_EQ(platform::MaxAvail() < 100000u, true);
  MsgOnMemError = false;
  // Cleared first, so the code checked below can only come from this allocation. Switching the
  // message off silences the text, not the error code.
  VMMError = ErrorCode::Ok;
  testing::internal::CaptureStdout();
  void* p = platform::GetMem(200000);  // more than there is, even after swapping
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(VMMError, ErrorCode::VmmShortage);
  MsgOnMemError = true;
  testing::internal::CaptureStdout();
  ReportOutOfMemory(1234);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nНедостаточно памяти для работы модуля VMM!\nТребуется еще 1234 байт\nНажмите <ВВОД> ...\n");
  VMMError = ErrorCode::Ok;
}

// A shortage met while the shortage is reported (the log entry needs memory too) never comes
// back into the report: one message, the entry written from the reserve, which is kept.
TEST_F(VMMTest, AShortageReportNeverReentersItself) {
  Start(100000, 0);
  errors::ErrorLogOn = true;
  MsgOnMemError = false;  // filling the heap quietly
  std::vector<std::pair<void*, std::uint32_t>> taken;
  // Descending sizes: 512 takes the bulk, then 64 and 8 use up the remainders until nothing is
  // free. Each size ends on a failed request, which would print a report if messages were on.
  for (std::uint32_t size : {512u, 64u, 8u})
    while (void* p = platform::GetMem(size))
      taken.emplace_back(p, size);
  ASSERT_EQ(platform::MaxAvail(), 0u);
  MsgOnMemError = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(platform::GetMem(2048), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  std::size_t reports = 0;
  for (std::size_t at = out.find("Недостаточно памяти"); at != std::string::npos;
       at = out.find("Недостаточно памяти", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u) << out;
  std::string log;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().extension() == ".err") log = e2e::Slurp(e.path());
  EXPECT_NE(log.find("OutOfMemory"), std::string::npos) << "the entry is written from the reserve";
  // MaxAvail was 0 before the report, so what is counted here includes the reserve.
  EXPECT_GE(MemAvailVMM(), ReservedMemory) << "the reserve is taken back";
  for (auto [p, size] : taken)
    platform::FreeMem(p, size);
  VMMError = ErrorCode::Ok;
  errors::ErrorLogOn = false;
}

TEST_F(VMMTest, ShortageHaltsWhenAskedTo) {
  Start(100000, 0);
  // Output still buffered at the fork would be copied into the child and could be printed twice.
  std::fflush(stdout);
  // The halt ends the whole process, so it runs in a child; status 0 tells it apart from the 99
  // given if the report returns.
  pid_t pid = fork();
  if (pid == 0) {
    HaltOnMemError = true;
    ReportOutOfMemory(10);
    _exit(99);  // not reached: the report ends the program
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WordSum, OddLastByteIsIgnored) {
  const std::uint8_t b[] = {1, 0, 2, 0, 3};
  // Little-endian words: 1 + 2 = 3, and the unpaired byte 3 is left out.
  EXPECT_EQ(WordSum(b, 5), 3u);
  const std::uint8_t w[] = {0xFF, 0xFF, 0xFF, 0xFF};
  // 0xFFFF + 0xFFFF = 0x1FFFE: the sum is wider than 16 bits and does not wrap.
  EXPECT_EQ(WordSum(w, 4), 0x1FFFEu);
}

}  // namespace
