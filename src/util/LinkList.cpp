/*
 * Keeps a singly linked list in which the count, not a nil pointer, ends a walk. Insertions go
 * through InsertNode and single removals through UnlinkNode; both find their neighbours with
 * ListNode, which moves the cursor, so even a read changes the header. Results are left in status,
 * which a later call overwrites, so a caller tests it straight after the call. The size stored in
 * a node decides ownership: ListDeleteFree and ListFreeAll free blocks of non-zero size, while
 * ListDelete and ListClear drop the nodes and leave the blocks allocated.
 */
#include "util/LinkList.h"

#include <cstring>

#include "platform/heap/Heap.h"
#include "text/NumText.h"
#include "text/TextOps.h"

namespace util {

// No function below sets this back to Ok, so a caller that wants to test it has to clear it first.
ErrorCode ListError = ErrorCode::Ok;
std::uint32_t ListSerial = 0;

namespace {

using platform::FreeMem;
using platform::GetMem;

// A nil list has no header for its status: the global one takes it.
bool Nil(const LinkList* L) {
  if (L != nullptr) return false;
  ListError = ErrorCode::ListNil;
  return true;
}

// The two fields change together: ListNode returns cursorNode without a walk when cursorPos
// matches, so pos must be the node's place in the numbering that holds after the operation.
void SetCursor(LinkList* L, std::int32_t pos, LinkNode* node) {
  L->cursorPos = pos;
  L->cursorNode = node;
}

// Stores the pointer itself, not a copy. The next and serial fields are filled in by InsertNode,
// which also turns a nil result into ListNoNode, so most callers pass it on untested.
LinkNode* NewNode(void* data, std::uint16_t size) {
  auto* node = platform::NewRec<LinkNode>();
  if (node != nullptr) {
    node->data = data;
    node->size = size;
  }
  return node;
}

void FreeNode(LinkNode* node) {
  platform::DisposeRec(node);
}

// Links node in at pos; false (with the status set) when it was not linked.
bool InsertNode(LinkList* L, LinkNode* node, std::int32_t pos) {
  if (node == nullptr) return Fail(L->status, ErrorCode::ListNoNode);
  if (pos < 1) {
    return Fail(L->status, ErrorCode::ListBadPos);
  }
  // Taken after the refusals, so a refused node uses up no number.
  node->serial = ++ListSerial;
  std::int32_t at = pos;  // where the node really lands
  if (L->count == 0) {
    L->head = node;
    // The first node closes on itself, and whatever position was asked for becomes 1.
    node->next = node;
    at = 1;
  } else {
    std::int32_t before = pos - 1;
    if (before < 1 || before > L->count) before = text::CycleIndex(before, L->count);
    // This lookup comes before that of the following node, because it keeps appending cheap. After
    // an append that made the count 3, the cursor stands on 3; the next append has pos 4 and
    // before 3, which is found without a walk. Looking up the following node first would move the
    // cursor away.
    LinkNode* prev = ListNode(L, before);
    if (pos <= L->cursorPos) L->cursorPos = 0;
    std::int32_t after = pos > L->count ? text::CycleIndex(pos, L->count) : pos;
    LinkNode* next = ListNode(L, after);
    node->next = next;
    if (pos == 1) {
      L->head = node;
    } else {
      prev->next = node;
      at = before + 1;
    }
  }
  L->status = ErrorCode::Ok;
  ++L->count;
  // A position beyond count + 1 folds onto a real one; the cursor must name that one, or a
  // later read of the same position would find the wrong item.
  SetCursor(L, at, node);
  return true;
}

// Unlinks the node at pos and gives it back; nil (with the status set) when there is none.
LinkNode* UnlinkNode(LinkList* L, std::int32_t pos) {
  if (pos < 1) {
    return Fail(L->status, ErrorCode::ListBadPos);
  }
  if (L->count == 0) {
    return Fail(L->status, ErrorCode::ListEmpty);
  }
  if (pos > L->count) {
    return Fail(L->status, ErrorCode::ListPastEnd);
  }
  LinkNode* p;
  // The last remaining node has no neighbour to hold the cursor, so the cursor is cleared with the
  // head.
  if (L->count == 1) {
    p = L->head;
    L->head = nullptr;
    L->cursorPos = 0;
    L->cursorNode = nullptr;
  } else if (pos == 1) {
    p = L->head;
    LinkNode* last = ListNode(L, L->count);
    L->head = p->next;
    last->next = p->next;
    // The old last node moves down one place when the head goes. With a count of 3 the cursor
    // becomes position 2 on that node, and after the decrement the next removal at 1 asks for
    // position 2 and finds it at once. ListClear depends on this to avoid a full walk per item.
    SetCursor(L, L->count - 1, last);
  } else {
    LinkNode* prev = ListNode(L, pos - 1);
    p = prev->next;
    prev->next = p->next;
    // Nodes before the removed one keep their numbers, so the predecessor is a valid cursor.
    SetCursor(L, pos - 1, prev);
  }
  --L->count;
  L->status = ErrorCode::Ok;
  return p;
}

void DeleteAt(LinkList* L, std::int32_t pos, bool free_block) {
  LinkNode* p = UnlinkNode(L, pos);
  if (p == nullptr) return;
  if (free_block && p->size != 0) FreeMem(p->data, p->size);
  FreeNode(p);
}

// A heap copy of a stored string: the length byte and the characters.
void* CopyStr(const ShortString& s, std::uint16_t& size) {
  // An empty text still takes one byte for its length, so the size is never 0 and the list owns
  // the block. A text of 2 characters gives size 3.
  size = static_cast<std::uint16_t>(s.Length() + 1);
  void* block = GetMem(size);
  if (block != nullptr) std::memcpy(block, s.Pascal(), size);
  return block;
}

}  // namespace

void ListNew(LinkList*& L) {
  L = platform::NewRec<LinkList>();
  if (L == nullptr) ListError = ErrorCode::ListNil;
}

void ListFree(LinkList*& L) {
  if (Nil(L)) return;
  ListFreeAll(L);
  platform::DisposeRec(L);
}

// Differs from ListFree in going through ListClear: the data blocks stay allocated for whoever
// else holds them.
void ListDone(LinkList*& L) {
  if (Nil(L)) return;
  ListClear(L);
  platform::DisposeRec(L);
}

void ListClear(LinkList* L) {
  if (Nil(L)) return;
  L->status = ErrorCode::Ok;
  while (L->count > 0)
    ListDelete(L, 1);
  L->user = 0;
}

void ListFreeAll(LinkList* L) {
  if (Nil(L)) return;
  LinkNode* p = L->head;
  // Bounded by the count because the last node's next is not nil. Each next is read before its
  // node is freed.
  for (std::int32_t i = 0; i < L->count; ++i) {
    if (p == nullptr) {
      L->status = ErrorCode::ListChainBroken;
      return;
    }
    LinkNode* next = p->next;
    if (p->size != 0) FreeMem(p->data, p->size);
    FreeNode(p);
    p = next;
  }
  L->head = nullptr;
  L->cursorNode = nullptr;
  L->cursorPos = 0;
  L->count = 0;
  L->user = 0;
  L->status = ErrorCode::Ok;
}

// Walks on from the cursor when it lies before pos, otherwise from the head. With the cursor on 4,
// position 6 takes two steps from the cursor, while position 3 takes two steps from the head.
// Positions outside the list are not refused: those past the end are wrapped and those below 1
// give the first item, so callers that need a real position check it themselves.
LinkNode* ListNode(LinkList* L, std::int32_t pos) {
  if (Nil(L)) return nullptr;
  if (L->count == 0) {
    return Fail(L->status, ErrorCode::ListEmpty);
  }
  // The second test matters for pos 0, which would otherwise match a cleared cursor and return its
  // stale node.
  if (pos != L->cursorPos || L->cursorPos == 0) {
    if (pos > L->count) text::WrapIndex(pos, L->count);
    if (pos < 1) pos = 1;
    LinkNode* node;
    if (pos == L->cursorPos) {
      node = L->cursorNode;
    } else if (L->cursorPos != 0 && L->cursorPos < pos) {
      node = L->cursorNode;
      for (std::int32_t k = L->cursorPos; k < pos; ++k)
        node = node->next;
    } else {
      node = L->head;
      for (std::int32_t k = 1; k < pos; ++k)
        node = node->next;
    }
    SetCursor(L, pos, node);
  }
  L->status = ErrorCode::Ok;
  return L->cursorNode;
}

void* ListGet(LinkList* L, std::int32_t pos) {
  LinkNode* node = ListNode(L, pos);
  return node != nullptr ? node->data : nullptr;
}

ShortString ListGetStr(LinkList* L, std::int32_t pos) {
  LinkNode* node = ListNode(L, pos);
  if (node == nullptr || node->data == nullptr) return {};
  auto* p = static_cast<const std::uint8_t*>(node->data);
  // Never read past a block whose size the list knows.
  int len = p[0];
  // One byte of the block is the length itself: a size of 5 allows at most 4 characters, even if
  // the length byte says 10. With size 0 the length byte is the only bound.
  if (node->size != 0 && len > node->size - 1) len = node->size - 1;
  return ShortString::FromBytes(p + 1, len);
}

// A refused node stays with the caller, who learns of the refusal from status.
void ListInsertNode(LinkList* L, LinkNode* node, std::int32_t pos) {
  if (Nil(L)) return;
  InsertNode(L, node, pos);
}

void ListAppendNode(LinkList* L, LinkNode* node) {
  if (Nil(L)) return;
  InsertNode(L, node, L->count + 1);
}

void ListInsert(LinkList* L, void* data, std::uint16_t size, std::int32_t pos) {
  if (Nil(L)) return;
  LinkNode* node = NewNode(data, size);
  if (!InsertNode(L, node, pos)) FreeNode(node);  // a refused node is not left behind
}

void ListAdd(LinkList* L, void* data, std::uint16_t size) {
  if (Nil(L)) return;
  ListInsert(L, data, size, L->count + 1);
}

void ListAddCopy(LinkList* L, const void* data, std::uint16_t size) {
  if (Nil(L)) return;
  void* block = GetMem(size);
  if (block == nullptr && size != 0) {
    L->status = ErrorCode::ListNoNode;
    return;
  }
  // A size of 0 copies nothing, and the item then counts as one the list does not own.
  if (size != 0) std::memcpy(block, data, size);
  LinkNode* node = NewNode(block, size);
  if (!InsertNode(L, node, L->count + 1)) {
    FreeNode(node);
    FreeMem(block, size);
  }
}

void ListInsertStr(LinkList* L, const ShortString& s, std::int32_t pos) {
  if (Nil(L)) return;
  std::uint16_t size = 0;
  void* block = CopyStr(s, size);
  if (block == nullptr) {
    L->status = ErrorCode::ListNoNode;
    return;
  }
  LinkNode* node = NewNode(block, size);
  if (!InsertNode(L, node, pos)) {
    FreeNode(node);
    FreeMem(block, size);
  }
}

void ListAddStr(LinkList* L, const ShortString& s) {
  if (Nil(L)) return;
  ListInsertStr(L, s, L->count + 1);
}

void ListSetStr(LinkList* L, std::int32_t pos, const ShortString& s) {
  if (Nil(L)) return;
  // Deleting first lets the new text take the same position; for the last item that becomes an
  // append. When pos is count + 1, nothing is deleted and the text is simply added.
  ListDeleteFree(L, pos);
  ListInsertStr(L, s, pos);
}

void ListDelete(LinkList* L, std::int32_t pos) {
  if (Nil(L)) return;
  DeleteAt(L, pos, false);
}

void ListDeleteFree(LinkList* L, std::int32_t pos) {
  if (Nil(L)) return;
  DeleteAt(L, pos, true);
}

void ListMoveToEnd(LinkList* L, std::int32_t pos) {
  if (Nil(L)) return;
  // Only a real position moves: folding it would append a second owner of the same block.
  if (pos < 1 || L->count == 0 || pos > L->count) {
    UnlinkNode(L, pos);  // reports ListBadPos, ListEmpty or ListPastEnd and touches nothing
    return;
  }
  LinkNode* p = ListNode(L, pos);
  // The new node is made before the old one is unlinked, so running out of heap leaves the list as
  // it was. Only the node is replaced; the block passes over with its size.
  LinkNode* copy = NewNode(p->data, p->size);
  if (copy == nullptr) {
    L->status = ErrorCode::ListNoNode;
    return;
  }
  FreeNode(UnlinkNode(L, pos));
  InsertNode(L, copy, L->count + 1);
}

void ListCopy(LinkList* L, LinkList*& D) {
  D = nullptr;
  if (Nil(L)) return;
  ListNew(D);
  if (D == nullptr) return;
  for (std::int32_t pos = 1; pos <= L->count; ++pos) {
    LinkNode* node = ListNode(L, pos);
    if (node->size == 0) {
      // The length of such a block is unknown, so both lists share the pointer and neither frees
      // it.
      ListAdd(D, node->data, 0);
    } else {
      ListAddCopy(D, node->data, node->size);
    }
  }
}

void ListSlice(LinkList* L, LinkList*& D, std::uint16_t col1, std::uint16_t line1, std::uint16_t col2,
               std::uint16_t line2) {
  D = nullptr;
  if (Nil(L)) return;
  ListNew(D);
  if (D == nullptr || line2 < line1) return;
  int width = static_cast<int>(col2) - static_cast<int>(col1) + 1;
  // The counter is wider than line2, so a line2 of 65535 still ends the loop instead of wrapping
  // to 0.
  for (std::uint32_t line = line1; line <= line2; ++line) {
    // A line that the list does not have contributes an empty text.
    ShortString s =
        line >= 1 && line <= static_cast<std::uint32_t>(L->count) ? ListGetStr(L, line) : ShortString();
    ListAddStr(D, text::HotCopy(s, col1, width));
  }
}

std::uint32_t ListMemSize(LinkList* L) {
  if (Nil(L)) return 0;
  // Blocks with size 0 add only their node: two items of sizes 6 and 0 give 28 + 14 + 6 + 14 = 62.
  std::uint32_t total = kListHeaderSize;
  LinkNode* p = L->head;
  for (std::int32_t i = 0; i < L->count && p != nullptr; ++i, p = p->next)
    total += kListNodeSize + p->size;
  return total;
}

std::int32_t ListCount(const LinkList* L) {
  if (Nil(L)) return 0;
  return L->count;
}

}  // namespace util
