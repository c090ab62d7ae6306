// Number texts: 10 000 random Reals of every size formatted as the table formats them
// (FixStr with 2 decimals, and RealStr), against std::to_chars of the same values with 17
// significant digits, run alternately in the same run. Checks once that a few texts are right
// (the formatter's bytes are proved in tests/text/NumTextExactTest.cpp).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <vector>

#include "Ratios.h"
#include "text/NumText.h"

namespace {

std::vector<Real> Values() {
  std::mt19937_64 rng(29);
  std::vector<Real> v;
  for (int i = 0; i < 10000; ++i) {
    const double mantissa = 1.0 + static_cast<double>(rng() % 1000000007) / 1000000007.0;
    v.push_back(Real(std::ldexp(mantissa, static_cast<int>(rng() % 80) - 20) * ((rng() & 1) ? -1 : 1)));
  }
  return v;
}

void ToChars(const std::vector<Real>& v) {
  char buf[40];
  for (const Real& x : v) {
    const auto r = std::to_chars(buf, buf + sizeof buf, x.ToDouble(), std::chars_format::scientific, 16);
    benchmark::DoNotOptimize(r.ptr);
  }
}

void BM_FixStr(benchmark::State& state) {
  static const std::vector<Real> v = Values();
  // The text of 1234.5678 with 2 decimals is 1234.57, of -0.125 is -0.13 (halves away from 0).
  const bool right = text::FixStr(1234.5678, 0, 2).Bytes() == "1234.57" && text::FixStr(-0.125, 0, 2).Bytes() == "-0.13";
  if (!bench::Check(state, right ? 1 : 0, 1, "FixStr")) return;
  bench::Paired(
      state, "std::to_chars, 17 digits",
      [] {
        for (const Real& x : v)
          benchmark::DoNotOptimize(text::FixStr(x, 12, 2));
      },
      [] { ToChars(v); });
}
BENCHMARK(BM_FixStr)->UseManualTime();

void BM_RealStr(benchmark::State& state) {
  static const std::vector<Real> v = Values();
  const bool right = text::RealStr(12.5, 8).Bytes() == "    12.5" && text::RealStr(1e20, 8).Bytes() == " 1.0E+20";
  if (!bench::Check(state, right ? 1 : 0, 1, "RealStr")) return;
  bench::Paired(
      state, "std::to_chars, 17 digits",
      [] {
        for (const Real& x : v)
          benchmark::DoNotOptimize(text::RealStr(x, 12));
      },
      [] { ToChars(v); });
}
BENCHMARK(BM_RealStr)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {});
}
