#include "internal/error.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

struct Typed : Error {
  explicit Typed(int c) : Error("typed " + std::to_string(c)), code(c) {}
  int code;
};

TEST(Error, WrapKeepsCauseForInspection) {
  try {
    try {
      try {
        throw Typed(7);
      } catch (...) {
        RethrowWrapped("inner");
      }
    } catch (...) {
      RethrowWrapped("outer");
    }
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "outer: inner: typed 7");
    const Typed* typed = ErrorAs<Typed>(error);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->code, 7);
    EXPECT_EQ(ErrorAs<std::out_of_range>(error), nullptr);
  }
}

}  // namespace
}  // namespace orvo
