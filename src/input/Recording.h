#pragma once
// Keystroke recording and playback, the stopwatch behind their timing, and BigArray, the
// large array over memory-manager blocks that holds the recording.
//
// While recording, every key GetKey delivers (after the key filter) is kept with the time
// since the previous key; at program end FinishDemo writes them to the demonstration file.
// Playing back, GetKey hands out the keys of such a file at the pace they were typed; a key
// typed meanwhile is swallowed, and Alt-X ends the playback after one more key.
//
// The demonstration file ("plotix.dem" in the temporary directory) is nothing but 4-byte
// records, one per key, in the order typed, little-endian:
//   offset 0, 2 bytes: the KeyCode (signed)
//   offset 2, 2 bytes: the pause before the key in milliseconds (unsigned, at most 63000),
//                      counted from the previous key or from the start of the recording
#include <cstdint>

#include "platform/types/Real.h"
#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"

namespace input {

// --- BigArray ---------------------------------------------------------------------------------

// A rows x columns array of fixed-size elements spread over memory-manager blocks of at most
// 51200 bytes ("LArr" the full ones, "LArL" the last). The block last touched stays locked
// in the heap (the one-block cache), so that walking along the array costs one load per block.
inline constexpr std::uint32_t kBigArrayBlockLimit = 51200;
inline constexpr std::uint32_t kTagBigArrayBlock = 'L' | 'A' << 8 | 'r' << 16 | 'r' << 24;  // "LArr"
inline constexpr std::uint32_t kTagBigArrayLast = 'L' | 'A' << 8 | 'r' << 16 | 'L' << 24;   // "LArL"

// The header (one heap record).
struct BigArrayRec {
  util::LinkList* blocks;  // the block handles (VMMHandle), in order
  std::int32_t columns;
  std::int32_t rows;
  std::uint16_t per_block;  // elements per block
  std::uint16_t elem_size;
  // The one-block cache: the locked block's number (1-based, 0 none), address and handle.
  std::uint16_t cached_block;
  void* cached_ptr;
  VMMHandle cached_handle;
};

// Makes the header and every block; a is nil when any of it could not be had (nothing is
// left behind then) or for a size of 0 or negative dimensions.
void BigArrayNew(BigArrayRec*& a, std::int32_t rows, std::int32_t columns, std::uint16_t size);
// Copies one element (rows and columns from 1) out of / into the array. Nothing happens for
// a nil array; an element whose block cannot be brought in reads as zeros and is not
// written. An index outside the array is run-time error 201 (range check).
void BigArrayGet(BigArrayRec* a, std::int32_t row, std::int32_t column, void* element);
void BigArrayPut(BigArrayRec* a, std::int32_t row, std::int32_t column, const void* element);
// Releases the blocks, the block list and the header; a becomes nil. A header that does not
// lie in the heap is left alone.
void BigArrayFree(BigArrayRec*& a);

// --- Timing -----------------------------------------------------------------------------------

// The time of day in seconds (from hours, minutes, seconds and hundredths of the clock). With
// restart the mark becomes now and the result is 0; otherwise the result is the seconds since
// the mark (negative when midnight came in between).
Real Stopwatch(Real& mark, bool restart);
// Lets ms milliseconds pass on the machine's clock (sleeping, not spinning), measured with a
// stopwatch of its own, so that the wait comes out in the clock's steps. A wait across
// midnight lasts as long as any other.
void WaitMs(std::uint16_t ms);

// --- Recording and playback -------------------------------------------------------------------

inline constexpr std::uint8_t kDemoOff = 0;
inline constexpr std::uint8_t kDemoRecord = 1;
inline constexpr std::uint8_t kDemoPlay = 2;

inline constexpr std::int32_t kDemoCapacity = 9000;        // keys a recording keeps
inline constexpr std::uint16_t kDemoMaxPause = 63000;      // longest pause stored, ms
inline constexpr std::uint32_t kDemoMaxFileBytes = 65520;  // what playback loads of a file
inline constexpr std::uint16_t kDemoRecordSize = 4;
inline constexpr std::uint8_t kDemoNameLength = 126;

// One event as stored in memory and in the file (little-endian on every host).
struct DemoEvent {
  KeyCode key;
  std::uint16_t pause;
};
void PackDemoEvent(const DemoEvent& e, std::uint8_t out[4]);
DemoEvent UnpackDemoEvent(const std::uint8_t in[4]);

// The file being recorded or played (empty when off), at most 126 characters.
extern ShortString DemoFile;
// The recording or playback under way.
struct DemoState {
  // Events recorded or played so far, and the limit: the capacity while recording, the events
  // loaded while playing.
  std::int32_t counter = 0;
  std::int32_t limit = 0;
  // The events (nil when off).
  BigArrayRec* events = nullptr;
};
extern DemoState Demo;
// Every recorded pause is multiplied by this on playback.
extern const Real PlaybackSpeed;

// The standard demonstration file: "plotix.dem" in the temporary directory.
ShortString DemoFileName();

// Mode 1 starts recording into name (written at program end), mode 2 plays name back; a
// recording or playback under way is dropped first. Any other mode stops everything and
// answers false, as does a file that cannot be read (playback) or an event store that cannot
// be had; the mode is then off.
bool StartDemo(const ShortString& name, std::uint8_t mode);
// Recording: keeps key with its pause (GetKey calls it with every filtered key).
void RecordKey(KeyCode key);
// Playback: the next recorded key, after its pause (GetKey calls it); 0 when none is left.
KeyCode PlaybackKey();
// The module's exit procedure: writes the recording (a file that cannot be created is not
// written) and turns everything off.
void FinishDemo();

// The module's start: installs the recorder into the key fetch and FinishDemo into the exit
// chain. Runs with keyboard input, after the text file buffers.
void InitRecording();
// Back to the state before InitRecording: no recording or playback, the hooks taken out.
void StopRecording();

}  // namespace input
