#include "app/MainWindows.h"

namespace app {

WindowHandle ResultWindow = 0;
WindowHandle ChartWindow = 0;

}  // namespace app
