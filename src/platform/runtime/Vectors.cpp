#include "platform/runtime/Vectors.h"

#include <array>

namespace platform {

volatile std::uint8_t Port60 = 0;

namespace {
std::array<InterruptHandler, 256> vectors{};
}

InterruptHandler GetIntVec(std::uint8_t vector) { return vectors[vector]; }
void SetIntVec(std::uint8_t vector, InterruptHandler handler) { vectors[vector] = handler; }

void RaiseInterrupt(std::uint8_t vector) {
  if (InterruptHandler h = vectors[vector]) h();
}

}  // namespace platform
