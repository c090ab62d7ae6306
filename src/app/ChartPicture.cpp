// The chart as a picture for the batch mode: the program is set up on a headless 640x350
// screen exactly as it starts in its window (same windows, same settings and fonts), the
// chart is drawn the way "График" draws it, and the chart window's part of the shown page is
// written as an indexed PNG. Nothing of the session is kept: the exit procedures that would
// save the settings or report the end are dropped, only the memory manager's swap directory
// is removed.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Batch.h"
#include "app/Chart.h"
#include "app/Network.h"
#include "app/Program.h"
#include "app/Schedule.h"
#include "gfx/Draw.h"
#include "errors/ExitChain.h"
#include "memory/VMM.h"
#include "platform/dos/WholeFile.h"
#include "platform/png/Png.h"
#include "platform/video/Video.h"
#include "windows/WinsMan.h"

namespace app {

namespace {

// The PNG is made in a private temporary file, then put in place whole: a picture that
// could not be finished never replaces an older one.
bool WritePictureWhole(const std::string& path, const platform::IndexedImage& picture, std::string& why) {
  std::error_code ec;
  std::string tmpl = (std::filesystem::temp_directory_path(ec) / "plotix-chart-XXXXXX").string();
  if (ec) tmpl = "/tmp/plotix-chart-XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  close(fd);
  bool ok = platform::WriteIndexedPng(tmpl, picture, &why);
  std::string bytes;
  if (ok) {
    std::ifstream in(tmpl, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    ok = !bytes.empty();
  }
  unlink(tmpl.c_str());
  if (!ok) return false;
  if (const int e = platform::WriteWholeFile(path, bytes); e != 0) {
    why = std::strerror(e);
    return false;
  }
  return true;
}

}  // namespace

bool WriteChartPicture(Network& network, const std::string& path, const char* program_path, std::string& error,
                       bool* undrawable) {
  if (undrawable != nullptr) *undrawable = false;
  // A screen of its own, without input, without the network shell, in the standard mode.
  setenv("PLOTIX_VIDEO", "headless", 1);
  setenv("PLOTIX_ADAPTER", "VGA", 1);
  unsetenv("PLOTIX_INPUT");
  unsetenv("PLOTIX_NETSHELL");

  // The set-up forgets the results; the network itself stays.
  char* argv[] = {const_cast<char*>(program_path), nullptr};
  StartModules(1, argv);
  SetupApplication();
  bool ok = ComputeSchedule(network);
  ChartOutcome outcome = ChartOutcome::NotDrawn;
  ChartGeometry geometry;
  if (ok) {
    windows::ActivateWindow(ChartWindow);
    geometry = MeasureChart(network, gfx::ViewWidth(), gfx::ViewHeight());
    outcome = DrawChart(network);
  }
  if (outcome != ChartOutcome::Drawn) {
    ok = false;
    if (undrawable != nullptr) *undrawable = true;
    error = outcome == ChartOutcome::TooShort    ? "the project is shorter than 1 time unit"
            : outcome == ChartOutcome::TooNarrow ? "the chart window is too narrow"
                                                 : "nothing to draw";
  }
  if (ok) {
    windows::WindowRec* rec = windows::FindWindow(ChartWindow);
    Rect inner{};
    if (rec == nullptr || !windows::GetInnerView(ChartWindow, inner)) rec = nullptr;
    platform::IndexedImage picture;
    if (rec != nullptr) {
      const platform::IndexedImage first = platform::ShownPage(platform::Video());
      picture.palette = first.palette;
      const Rect r = windows::WindowRect(*rec);
      const int x1 = std::max<int>(r.x1, 0), y1 = std::max<int>(r.y1, 0);
      const int x2 = std::min<int>(r.x2, first.width - 1), y2 = std::min<int>(r.y2, first.height - 1);
      const int client_top = std::max<int>(inner.y1, y1), client_bottom = std::min<int>(inner.y2, y2);
      const int client_height = client_bottom - client_top + 1;
      auto copy_rows = [&](const platform::IndexedImage& page, int from, int to) {
        for (int y = from; y <= to; ++y)
          for (int x = x1; x <= x2; ++x)
            picture.pixels.push_back(page.pixels[static_cast<std::size_t>(y) * page.width + x]);
      };
      if (!geometry.tall || client_height <= 0) {
        copy_rows(first, y1, y2);
        picture.height = y2 - y1 + 1;
      } else {
        // A chart taller than the window: the window's top, the chart a window-full at a time,
        // the window's bottom.
        copy_rows(first, y1, client_bottom);
        for (int top = client_height; top < geometry.height; top += client_height) {
          windows::ActivateWindow(ChartWindow);
          PaintChart(network, top);
          const platform::IndexedImage page = platform::ShownPage(platform::Video());
          copy_rows(page, client_top, std::min(client_bottom, client_top + (geometry.height - top) - 1));
        }
        copy_rows(first, client_bottom + 1, y2);
        picture.height = static_cast<int>(picture.pixels.size()) / (x2 - x1 + 1);
      }
      picture.width = x2 - x1 + 1;
      windows::DeactivateWindow(ResultWindow);
    }
    std::string why;
    if (picture.pixels.empty() || !WritePictureWhole(path, picture, why)) {
      ok = false;
      error = "cannot write " + path + (why.empty() ? "" : ": " + why);
    }
  }
  errors::ClearExitProcs();
  memory::DoneVMM();
  return ok;
}

}  // namespace app
