#include "internal/error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/matchers/error_text.h"

namespace orvo {
namespace {

using testing_support::ThrowsErrorText;

struct Typed : Error {
  explicit Typed(int c) : Error("typed " + std::to_string(c)), code(c) {}
  int code;
};

TEST(Error, StepsWrapTheirCauseAndKeepIt) {
  try {
    Step("outer", [] { Step("inner", [] { throw Typed(7); }); });
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "outer: inner: typed 7");
    const Typed* typed = ErrorAs<Typed>(error);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->code, 7);
    EXPECT_EQ(ErrorAs<std::out_of_range>(error), nullptr);
  }
}

TEST(Error, StepReturnsWhatItsCallReturns) {
  std::string text = "moved";
  EXPECT_EQ(Step("s", [&] { return std::move(text); }), "moved");
  int& ref = Step("s", [&]() -> int& {
    static int value = 3;
    return value;
  });
  EXPECT_EQ(ref, 3);
  bool ran = false;
  Step("s", [&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(Error, StepWrapsEveryStandardExceptionAndPassesOthersOn) {
  EXPECT_THAT([] { Step("parse", [] { throw std::out_of_range("index 9"); }); },
              ThrowsErrorText("parse: index 9"));
  EXPECT_THAT([] { Step("parse", [] { return std::string().at(1); }); },
              ThrowsErrorText(::testing::StartsWith("parse: basic_string")));
  EXPECT_THROW(Step("parse", [] { throw 5; }), int);
}

TEST(Error, ErrnoErrorTellsTheSystemsReason) {
  struct Case {
    int err;
    const char* text;
  };
  const Case cases[] = {
      {ENOENT, "open /x: No such file or directory"},
      {EACCES, "open /x: Permission denied"},
  };
  for (const Case& c : cases) {
    ErrnoError error("open /x", c.err);
    EXPECT_STREQ(error.what(), c.text);
    EXPECT_EQ(error.code(), c.err);
  }
  errno = EEXIST;
  EXPECT_EQ(ErrnoError("mkdir d").code(), EEXIST) << "errno by default";
  try {
    Step("save", [] { throw ErrnoError("rename a", EXDEV); });
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "save: rename a: Invalid cross-device link");
    ASSERT_NE(ErrorAs<ErrnoError>(error), nullptr);
    EXPECT_EQ(ErrorAs<ErrnoError>(error)->code(), EXDEV);
  }
}

TEST(Error, ThrowsErrorTextTellsTypesApart) {
  EXPECT_THAT([] { throw Typed(1); }, ThrowsErrorText<Typed>("typed 1"));
  EXPECT_THAT([] { throw Typed(1); }, ::testing::Not(ThrowsErrorText("typed 2")));
  EXPECT_THAT([] { throw Error("plain"); }, ::testing::Not(ThrowsErrorText<Typed>("plain")));
  EXPECT_THAT([] {}, ::testing::Not(ThrowsErrorText("anything")));
}

}  // namespace
}  // namespace orvo
