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

bool WriteChartPicture(Network& network, const std::string& path, const char* program_path, std::string& error) {
  // A screen of its own, without input, without the network shell, in the standard mode.
  setenv("PLOTIX_VIDEO", "headless", 1);
  setenv("PLOTIX_ADAPTER", "VGA", 1);
  unsetenv("PLOTIX_INPUT");
  unsetenv("PLOTIX_NETSHELL");

  // The set-up forgets the results; the network itself stays in the matrices.
  char* argv[] = {const_cast<char*>(program_path), nullptr};
  StartModules(1, argv);
  SetupApplication();
  bool ok = ComputeSchedule(network);
  ChartOutcome outcome = ChartOutcome::NotDrawn;
  if (ok) {
    windows::ActivateWindow(ChartWindow);
    outcome = DrawChart(network);
    windows::DeactivateWindow(ResultWindow);
  }
  if (outcome != ChartOutcome::Drawn) {
    ok = false;
    error = outcome == ChartOutcome::NotDrawn ? "nothing to draw" : ChartNotice(outcome).ToUtf8();
  }
  if (ok) {
    windows::WindowRec* rec = windows::FindWindow(ChartWindow);
    const platform::IndexedImage page = platform::ShownPage(platform::Video());
    platform::IndexedImage picture;
    picture.palette = page.palette;
    if (rec != nullptr) {
      const Rect r = windows::WindowRect(*rec);
      const int x1 = std::max<int>(r.x1, 0), y1 = std::max<int>(r.y1, 0);
      const int x2 = std::min<int>(r.x2, page.width - 1), y2 = std::min<int>(r.y2, page.height - 1);
      picture.width = x2 - x1 + 1;
      picture.height = y2 - y1 + 1;
      for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
          picture.pixels.push_back(page.pixels[static_cast<std::size_t>(y) * page.width + x]);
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
