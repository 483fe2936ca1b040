// Matching what a call throws by its text, instead of hand-written try/FAIL/catch blocks.
#pragma once

#include <gmock/gmock.h>

#include <utility>

#include "internal/error.h"

namespace orvo::testing_support {

// Matches a callable that throws an E (orvo::Error unless given) whose what() matches `text`, a
// string or a matcher of strings:
//   EXPECT_THAT([&] { ReadStateFile(path); }, ThrowsErrorText(HasSubstr("not valid YAML")));
//   EXPECT_THAT([&] { Parse(""); }, ThrowsErrorText<ParseError>("parse: empty"));
template <class E = Error, class M>
auto ThrowsErrorText(M text) {
  return ::testing::ThrowsMessage<E>(std::move(text));
}

}  // namespace orvo::testing_support
