/*
 * Exercises a linked list, with positions from 1, whose header, nodes and copied strings come from
 * a heap of fixed size. Each test starts on a fresh heap, and TearDown frees the list and expects
 * every byte back, so a test must itself release whatever the list does not own. A block added
 * with size 0 is outside that ownership. Reads move a cursor kept in the header. Operations report
 * in the list's status, or in the global ListError where there is no list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap/Heap.h"
#include "util/LinkList.h"

// Readable failure messages.
[[maybe_unused]] static void PrintTo(const ShortString& s, std::ostream* os) {
  *os << '"' << s.ToUtf8() << '"';
}

namespace {

using namespace util;
using platform::MemAvail;

constexpr std::uint32_t kArena = 256 * 1024;

class LinkListTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::ResetHeap(kArena);
    // The handler is global, and the test of the exhausted heap installs its own, which would
    // otherwise stay in force for later tests.
    platform::HeapError = nullptr;
    ListError = ErrorCode::Ok;
  }
  void TearDown() override {
    if (L != nullptr) ListFree(L);
    // Every header, node and owned block went back to the heap.
    EXPECT_EQ(MemAvail(), kArena);
  }

  void Fill(std::initializer_list<const char*> items) {
    if (L == nullptr) ListNew(L);
    for (const char* s : items)
      ListAddStr(L, s);
  }
  // Reading moves the list's cursor to the last item, so checks on cursorPos have to come before
  // this call.
  std::vector<std::string> Items(LinkList* list = nullptr) {
    if (list == nullptr) list = L;
    std::vector<std::string> out;
    for (std::int32_t pos = 1; pos <= list->count; ++pos)
      out.push_back(ListGetStr(list, pos).ToUtf8());
    return out;
  }
  using V = std::vector<std::string>;

  LinkList* L = nullptr;
};

TEST_F(LinkListTest, NewListIsEmpty) {
  ListNew(L);
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->count, 0);
  EXPECT_EQ(L->head, nullptr);
  EXPECT_EQ(ListGet(L, 1), nullptr);
  EXPECT_EQ(L->status, ErrorCode::ListEmpty);
  EXPECT_EQ(ListGetStr(L, 1), ""_s);
  EXPECT_EQ(ListMemSize(L), kListHeaderSize);
}

TEST_F(LinkListTest, ReadsFoldOutOfRangePositions) {
  Fill({"a", "b", "c"});
  struct Case {
    std::int32_t pos;
    const char* want;
  };
  // Positions past the end wrap round by (pos - 1) % 3 + 1, so 5 reads item 2 and 9 reads item 3.
  // 0 and -7 do not wrap: they read the first item.
  const Case cases[] = {{1, "a"},  {2, "b"}, {3, "c"}, {4, "a"}, {0, "a"},
                        {-7, "a"}, {5, "b"}, {9, "c"}, {3, "c"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ListGetStr(L, c.pos), ShortString(c.want)) << c.pos;
    EXPECT_EQ(L->status, ErrorCode::Ok);
  }
}

TEST_F(LinkListTest, InsertPositions) {
  Fill({"a", "b"});
  ListInsertStr(L, "x", 1);
  EXPECT_EQ(Items(), (V{"x", "a", "b"}));
  ListInsertStr(L, "y", 4);  // count + 1 appends
  EXPECT_EQ(Items(), (V{"x", "a", "b", "y"}));
  ListInsertStr(L, "m", 3);
  EXPECT_EQ(Items(), (V{"x", "a", "m", "b", "y"}));
  ListInsertStr(L, "bad", 0);
  EXPECT_EQ(L->status, ErrorCode::ListBadPos);
  EXPECT_EQ(L->count, 5);
}

TEST_F(LinkListTest, InsertFarBeyondTheEndKeepsTheCursorTrue) {
  Fill({"a", "b", "c"});
  // Position 6 of three items: the node goes after the item that position 5 folds onto.
  ListInsertStr(L, "z", 6);
  EXPECT_EQ(Items(), (V{"a", "b", "z", "c"}));
  // A read of the same position folds as every read does.
  EXPECT_EQ(ListGetStr(L, 6), "b"_s);
}

TEST_F(LinkListTest, SerialsCountEveryInsertion) {
  ListNew(L);
  // The counter is global and SetUp does not reset it, so the test compares with its value at the
  // start. A move takes a new serial too: "a" had before + 1 and ends with before + 3.
  std::uint32_t before = ListSerial;
  ListAddStr(L, "a");
  ListAddStr(L, "b");
  EXPECT_EQ(ListNode(L, 1)->serial, before + 1);
  EXPECT_EQ(ListNode(L, 2)->serial, before + 2);
  ListMoveToEnd(L, 1);
  EXPECT_EQ(ListNode(L, 2)->serial, before + 3);
}

TEST_F(LinkListTest, DeleteFirstKeepsOrderAndCursorOnLast) {
  Fill({"a", "b", "c"});
  ListDeleteFree(L, 1);
  EXPECT_EQ(L->status, ErrorCode::Ok);
  EXPECT_EQ(L->cursorPos, 2);
  EXPECT_EQ(L->cursorNode, ListNode(L, 2));
  EXPECT_EQ(Items(), (V{"b", "c"}));
  EXPECT_EQ(L->head, ListNode(L, 1));
}

TEST_F(LinkListTest, DeleteMiddleAndLast) {
  Fill({"a", "b", "c", "d"});
  ListDeleteFree(L, 3);
  // The cursor falls back to the item before the deleted one. The next delete at 3 takes the last
  // item, and the append after it shows that the end of the list still links up.
  EXPECT_EQ(L->cursorPos, 2);
  EXPECT_EQ(Items(), (V{"a", "b", "d"}));
  ListDeleteFree(L, 3);
  EXPECT_EQ(Items(), (V{"a", "b"}));
  ListAddStr(L, "e");
  EXPECT_EQ(Items(), (V{"a", "b", "e"}));
}

TEST_F(LinkListTest, DeletingTheOnlyItemLeavesAWorkingEmptyList) {
  Fill({"a"});
  ListDeleteFree(L, 1);
  EXPECT_EQ(L->count, 0);
  EXPECT_EQ(L->head, nullptr);
  EXPECT_EQ(L->cursorPos, 0);
  ListAddStr(L, "b");
  EXPECT_EQ(Items(), (V{"b"}));
}

TEST_F(LinkListTest, DeleteErrorsChangeNothing) {
  Fill({"a", "b"});
  struct Case {
    std::int32_t pos;
    ErrorCode status;
  };
  // Deleting does not fold positions as reading does, so a wrong position cannot remove some other
  // item.
  for (Case c : {Case{5, ErrorCode::ListPastEnd}, Case{3, ErrorCode::ListPastEnd},
                 Case{0, ErrorCode::ListBadPos}, Case{-1, ErrorCode::ListBadPos}}) {
    ListDelete(L, c.pos);
    EXPECT_EQ(L->status, c.status) << c.pos;
    ListDeleteFree(L, c.pos);
    EXPECT_EQ(L->status, c.status) << c.pos;
    EXPECT_EQ(Items(), (V{"a", "b"}));
  }
  LinkList* empty = nullptr;
  ListNew(empty);
  ListDelete(empty, 1);
  EXPECT_EQ(empty->status, ErrorCode::ListEmpty);
  ListFree(empty);
}

TEST_F(LinkListTest, DeleteKeepsTheBlockDeleteFreeReleasesIt) {
  Fill({"abc", "d"});
  void* block = ListGet(L, 1);
  // The heap deals in multiples of 8 bytes, so the node's size is rounded up in the check below:
  // 17 bytes would count as 24.
  std::uint32_t free_before = MemAvail();
  ListDelete(L, 1);
  // Only the node went back; the block is the caller's now.
  EXPECT_EQ(MemAvail() - free_before, (sizeof(LinkNode) + 7) / 8 * 8);
  EXPECT_EQ(ShortString::FromPascal(block), "abc"_s);
  // Three characters and the length byte make 4 bytes. Left unreleased, they would upset the
  // balance in TearDown.
  platform::FreeMem(block, 4);
}

TEST_F(LinkListTest, SetStrReplacesInPlace) {
  Fill({"a", "b", "c"});
  ListSetStr(L, 2, "longer text");
  EXPECT_EQ(Items(), (V{"a", "longer text", "c"}));
  ListSetStr(L, 1, "");
  EXPECT_EQ(Items(), (V{"", "longer text", "c"}));
}

TEST_F(LinkListTest, MoveToEnd) {
  Fill({"a", "b", "c"});
  ListMoveToEnd(L, 1);
  EXPECT_EQ(Items(), (V{"b", "c", "a"}));
  ListMoveToEnd(L, 2);
  EXPECT_EQ(Items(), (V{"b", "a", "c"}));
  ListMoveToEnd(L, 3);
  EXPECT_EQ(Items(), (V{"b", "a", "c"}));
  // A position the list does not have moves nothing (a folded copy would own the block twice).
  ListMoveToEnd(L, 7);
  EXPECT_EQ(L->status, ErrorCode::ListPastEnd);
  EXPECT_EQ(Items(), (V{"b", "a", "c"}));
}

TEST_F(LinkListTest, MemSizeCountsFixedSizes) {
  Fill({"ab", "c"});
  // The header counts as 28 and each node as 14, whatever sizeof gives on this platform, and a
  // string adds its length plus 1. That makes 28 + 17 + 16 = 61. The block added with size 0 below
  // adds only its node.
  EXPECT_EQ(ListMemSize(L), 28u + (14 + 3) + (14 + 2));
  static char outside[10];
  ListAdd(L, outside, 0);
  EXPECT_EQ(ListMemSize(L), 61u + 14);
}

TEST_F(LinkListTest, CopySharesUnownedAndCopiesOwned) {
  Fill({"own"});
  static char outside[5] = "\x03xyz";
  ListAdd(L, outside, 0);
  LinkList* D = nullptr;
  ListCopy(L, D);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->count, 2);
  // Item 1 is owned, so the copy needs a block of its own, or freeing both lists would release it
  // twice. Item 2 has size 0, so both lists point to the same bytes.
  EXPECT_NE(ListGet(D, 1), ListGet(L, 1));
  EXPECT_EQ(ListGetStr(D, 1), "own"_s);
  EXPECT_EQ(ListGet(D, 2), static_cast<void*>(outside));
  EXPECT_EQ(ListNode(D, 2)->size, 0);
  ListFree(D);
  EXPECT_EQ(D, nullptr);
  EXPECT_EQ(ListGetStr(L, 1), "own"_s);
}

TEST_F(LinkListTest, Slice) {
  Fill({"Hello", "~F~ile", "ab"});
  LinkList* D = nullptr;
  ListSlice(L, D, 2, 1, 4, 5);
  ASSERT_NE(D, nullptr);
  // Lines 4 and 5 do not exist: empty texts.
  EXPECT_EQ(Items(D), (V{"ell", "ile", "b", "", ""}));
  ListFree(D);
  ListSlice(L, D, 1, 3, 5, 2);  // line2 < line1: an empty list
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->count, 0);
  ListFree(D);
  // Lines are unsigned 16-bit: 65534..65535 are two lines, 65535..1 none.
  ListSlice(L, D, 1, 0xFFFE, 0xFFFF, 0xFFFF);
  EXPECT_EQ(Items(D), (V{"", ""}));
  ListFree(D);
  ListSlice(L, D, 1, 0xFFFF, 0xFFFF, 1);
  EXPECT_EQ(D->count, 0);
  ListFree(D);
  ListSlice(L, D, 1, 2, 0xFFFF, 2);  // to the last column
  EXPECT_EQ(Items(D), (V{"~F~ile"}));
  ListFree(D);
}

TEST_F(LinkListTest, ClearAndFreeAll) {
  Fill({"a", "b", "c"});
  L->user = 42;
  ListFreeAll(L);
  EXPECT_EQ(L->count, 0);
  EXPECT_EQ(L->user, 0);
  EXPECT_EQ(L->head, nullptr);
  ListAddStr(L, "again");
  EXPECT_EQ(Items(), (V{"again"}));

  // ListClear releases the nodes only; these blocks are not the list's.
  static char a[3] = "\x01q", b[3] = "\x01r";
  ListAdd(L, a, 0);
  ListAdd(L, b, 0);
  // The list now holds the owned "again" and two outside blocks of size 0; of the three blocks
  // only the first goes back to the heap.
  ListFreeAll(L);
  ListAdd(L, a, 0);
  ListAdd(L, b, 0);
  L->user = 7;
  ListClear(L);
  EXPECT_EQ(L->count, 0);
  EXPECT_EQ(L->user, 0);
  EXPECT_EQ(L->status, ErrorCode::Ok);
}

TEST_F(LinkListTest, DoneLeavesTheBlocksFreeReleasesThem) {
  ListNew(L);
  void* block = platform::GetMem(16);
  ListAdd(L, block, 16);
  ListDone(L);
  EXPECT_EQ(L, nullptr);
  // Header and node are back, the 16-byte block is not. With L null, TearDown will not release it
  // either.
  EXPECT_EQ(MemAvail(), kArena - 16);
  platform::FreeMem(block, 16);
}

TEST_F(LinkListTest, InsertNodeAndAppendNode) {
  ListNew(L);
  ListInsertNode(L, nullptr, 1);
  EXPECT_EQ(L->status, ErrorCode::ListNoNode);
  auto* node = platform::NewRec<LinkNode>();
  ListInsertNode(L, node, 0);
  // A refused node stays with the caller, which lets the same one be appended next.
  EXPECT_EQ(L->status, ErrorCode::ListBadPos);
  ListAppendNode(L, node);
  EXPECT_EQ(L->status, ErrorCode::Ok);
  EXPECT_EQ(ListNode(L, 1), node);
}

TEST_F(LinkListTest, NilListSetsListError) {
  LinkList* nil = nullptr;
  // With no list there is no status field to write, so the code goes to ListError. It is cleared
  // before each call, or a code left by the previous one would pass the check.
  auto expect_906 = [](auto&& op) {
    ListError = ErrorCode::Ok;
    op();
    EXPECT_EQ(ListError, ErrorCode::ListNil);
  };
  expect_906([&] { EXPECT_EQ(ListGet(nil, 1), nullptr); });
  expect_906([&] { EXPECT_EQ(ListGetStr(nil, 1), ""_s); });
  expect_906([&] { EXPECT_EQ(ListNode(nil, 1), nullptr); });
  expect_906([&] { EXPECT_EQ(ListMemSize(nil), 0u); });
  expect_906([&] { ListAddStr(nil, "a"); });
  expect_906([&] { ListInsertStr(nil, "a", 1); });
  expect_906([&] { ListAddCopy(nil, "a", 1); });
  expect_906([&] { ListAdd(nil, nullptr, 0); });
  expect_906([&] { ListSetStr(nil, 1, "a"); });
  expect_906([&] { ListDelete(nil, 1); });
  expect_906([&] { ListDeleteFree(nil, 1); });
  expect_906([&] { ListMoveToEnd(nil, 1); });
  expect_906([&] { ListClear(nil); });
  expect_906([&] { ListFreeAll(nil); });
  expect_906([&] { ListFree(nil); });
  expect_906([&] { ListDone(nil); });
  // A pointer preset to 1 shows that the target is overwritten with null and not followed as an
  // old list.
  LinkList* D = reinterpret_cast<LinkList*>(1);
  expect_906([&] { ListCopy(nil, D); });
  EXPECT_EQ(D, nullptr);
  D = reinterpret_cast<LinkList*>(1);
  expect_906([&] { ListSlice(nil, D, 1, 1, 1, 1); });
  EXPECT_EQ(D, nullptr);
  // Nothing was allocated for any of it.
  EXPECT_EQ(MemAvail(), kArena);
}

TEST_F(LinkListTest, ExhaustedHeapGivesNilHeaderAndFailedInsert) {
  platform::HeapError = [](std::uint32_t) { return platform::kHeapNil; };
  ListNew(L);
  // Fill the heap with strings until it gives out.
  int added = 0;
  // Each string needs 201 bytes and a node. Where the string fits and the node does not, the
  // string must go back to the heap, or TearDown would come up short.
  for (;;) {
    ListAddStr(L, ShortString::Chars('x', 200));
    if (L->status != ErrorCode::Ok) break;
    ++added;
  }
  EXPECT_EQ(L->status, ErrorCode::ListNoNode);
  EXPECT_EQ(L->count, added);
  // Room too small for a string may still hold a header, so 8-byte blocks use it up until ListNew
  // has to fail.
  while (platform::MaxAvail() >= sizeof(LinkList)) {
    void* p = platform::GetMem(8);
    ASSERT_NE(p, nullptr);
    ListAdd(L, p, 8);
  }
  LinkList* other = nullptr;
  ListError = ErrorCode::Ok;
  ListNew(other);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(ListError, ErrorCode::ListNil);
}

TEST_F(LinkListTest, SequentialWalkFollowsTheCursor) {
  ListNew(L);
  for (int i = 1; i <= 500; ++i)
    ListAddStr(L, ShortString(std::to_string(i).c_str()));
  EXPECT_EQ(ListGetStr(L, 1), "1"_s);
  // A decoy in place of the head: a walk that started from the head would find it.
  static char decoy_text[7] =
      "\x05"
      "decoy";
  // The literal above is in two pieces because d, e and c are hex digits and would join the
  // escape. The decoy links to itself, so a walk that entered it would stay on its text.
  LinkNode decoy{decoy_text, nullptr, 0, 0};
  decoy.next = &decoy;
  LinkNode* real_head = L->head;
  L->head = &decoy;
  for (std::int32_t pos = 2; pos <= L->count; ++pos) {
    ASSERT_EQ(ListGetStr(L, pos), ShortString(std::to_string(pos).c_str()));
    ASSERT_EQ(L->cursorPos, pos);
  }
  // Position 3 lies before the cursor, which is at 500, so the true head must be back before that
  // read, and before TearDown frees the list.
  L->head = real_head;
  // Going back starts from the head again.
  EXPECT_EQ(ListGetStr(L, 3), "3"_s);
}

}  // namespace
