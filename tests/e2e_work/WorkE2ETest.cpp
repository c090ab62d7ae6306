#include <gtest/gtest.h>
TEST(WorkE2E, Placeholder) {
  SUCCEED();
}
