/*
 * Fixes the reference folder as graph and turns the shared comparison's result into plain text.
 */
#include "GoldenImage.h"

#include "support/Golden.h"

namespace graph_test {

std::string CompareGolden(const std::string& name, const platform::IndexedImage& actual) {
  const testing::AssertionResult r = e2e::MatchesGolden("graph", name, actual);
  return r ? std::string() : std::string(r.message());
}

}  // namespace graph_test
