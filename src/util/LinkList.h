#pragma once
// LinkList: the one general container. An ordered list of heap blocks addressed by 1-based
// position, singly linked, with a remembered cursor (the position and node of the last
// access) so that a walk in increasing positions costs one step per position.
//
// Headers and nodes live in the conventional heap, as do the blocks a list owns: a block
// added with a non-zero size belongs to the list and is freed with that size; a size of 0
// marks a block that stays the caller's.
#include <cstdint>

#include "platform/runtime/ErrorCode.h"
#include "platform/types/ShortString.h"

namespace util {

struct LinkNode {
  void* data;            // the item's block
  LinkNode* next;        // following node; the last one points back into the list, never followed
  std::uint16_t size;    // size of the block, 0 when the list does not own it
  std::uint32_t serial;  // from ListSerial, taken at insertion
};

struct LinkList {
  LinkNode* head;        // first node, nil when empty
  LinkNode* cursorNode;  // node of the last access
  std::int32_t count;    // number of items
  std::int32_t user;     // the owner's word; cleared by ListClear and ListFreeAll, read by no list operation
  std::int32_t cursorPos;  // position of cursorNode, 0 for no cursor
  ErrorCode status;        // code of the last operation
};

// A list's status: ErrorCode::Ok, or one of the ErrorCode::List codes.

// Status of operations on a nil list (they have no header to keep it in).
extern ErrorCode ListError;
// Serial number of the last insertion of the run.
extern std::uint32_t ListSerial;

// Heap accounting of ListMemSize: a header and a node as the system counts them.
inline constexpr std::uint32_t kListHeaderSize = 28;
inline constexpr std::uint32_t kListNodeSize = 14;

void ListNew(LinkList*& L);
void ListFree(LinkList*& L);
void ListDone(LinkList*& L);
void ListClear(LinkList* L);
void ListFreeAll(LinkList* L);

LinkNode* ListNode(LinkList* L, std::int32_t pos);
void* ListGet(LinkList* L, std::int32_t pos);
ShortString ListGetStr(LinkList* L, std::int32_t pos);

void ListInsertNode(LinkList* L, LinkNode* node, std::int32_t pos);
void ListAppendNode(LinkList* L, LinkNode* node);
void ListInsert(LinkList* L, void* data, std::uint16_t size, std::int32_t pos);
void ListAdd(LinkList* L, void* data, std::uint16_t size);
void ListAddCopy(LinkList* L, const void* data, std::uint16_t size);
void ListInsertStr(LinkList* L, const ShortString& s, std::int32_t pos);
void ListAddStr(LinkList* L, const ShortString& s);
void ListSetStr(LinkList* L, std::int32_t pos, const ShortString& s);

void ListDelete(LinkList* L, std::int32_t pos);
void ListDeleteFree(LinkList* L, std::int32_t pos);
void ListMoveToEnd(LinkList* L, std::int32_t pos);

void ListCopy(LinkList* L, LinkList*& D);
// Lines line1..line2 of L, each cut to the columns col1..col2 with HotCopy.
void ListSlice(LinkList* L, LinkList*& D, std::uint16_t col1, std::uint16_t line1, std::uint16_t col2,
               std::uint16_t line2);
std::uint32_t ListMemSize(LinkList* L);

// Number of items of L (0, with ListError ListNil, for nil).
std::int32_t ListCount(const LinkList* L);

}  // namespace util
