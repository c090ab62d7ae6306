/*
 * Gives the two shared window handles their storage, both starting as None.
 */
#include "app/MainWindows.h"

namespace app {

WindowHandle ResultWindow = WindowHandle::None;
WindowHandle ChartWindow = WindowHandle::None;

}  // namespace app
