#pragma once
// The program's two main windows: the result window, where work entry echoes the works and
// the result table is shown, and the chart window. Created at set-up and kept for the whole
// run; None until then.
#include "platform/types/Types.h"

namespace app {

extern WindowHandle ResultWindow;
extern WindowHandle ChartWindow;

}  // namespace app
