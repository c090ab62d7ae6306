#pragma once
// The machine the window, viewer and table cases run on: the heap, files and paths, the exit
// chain, the mouse, the VGA screen, extended memory and the memory manager (which neither
// halts nor shows a box when memory runs short), the screen-state stack and the window
// manager, started in the program's order.
#include <cstdlib>

#include "errors/ExitChain.h"
#include "gfx/SetGraph.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/heap/Heap.h"
#include "platform/mouse/Mouse.h"
#include "util/FilesPaths.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace bench {

inline void StartWindowMachine() {
  platform::InitHeap();
  setenv("PLOTIX_ADAPTER", "VGA", 1);
  util::InitFilesPaths();
  errors::InitExitChain();
  platform::MouseDriverStart();
  gfx::InitGraphSupport();
  gfx::RegisterLinkedGraphics();
  gfx::SetGraph();
  memory::XmsInit();
  memory::MsgOnMemError = false;
  memory::HaltOnMemError = false;
  memory::InitVMM();
  windows::InitStateStack();
  windows::InitWinsMan();
}

}  // namespace bench
