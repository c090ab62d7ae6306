// The headless display: the same video memory, no window and no events; a screenshot of an
// input script reads video memory directly.
#include "platform/display/Backend.h"

namespace platform {

namespace {
class HeadlessBackend final : public DisplayBackend {
 public:
  bool Headless() const override { return true; }
  bool Open(VideoMemory&) override { return true; }
  void Close() override {}
  void Present() override {}
  void Pump(int, bool) override {}
  void Speaker(unsigned) override {}
};
}  // namespace

std::unique_ptr<DisplayBackend> CreateHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace platform
