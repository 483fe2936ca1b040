/*
 * Parses a decimal signed 64-bit integer strictly: the text is first checked character by
 * character, then handed to std::from_chars, which must consume all of it.
 */
#include "internal/utils/integer.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>

#include "internal/encoding/quote.h"
#include "internal/error.h"

namespace orvo::utils {

int64_t ParseInt64(const std::string& text) {
  auto fail = [&](const char* reason) {
    return Error("parsing " + encoding::Quote(text) + ": " + reason);
  };
  std::string_view number = text;
  // from_chars reads a minus but no plus, so the sign is checked here and the minus kept.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  std::string_view digits = number;
  // The minus is skipped only when no plus was removed, so "+-1" keeps its minus among the digits
  // and fails the digit check.
  if (!digits.empty() && digits.front() == '-' && number.size() == text.size()) {
    digits.remove_prefix(1);
  }
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw fail("invalid syntax");
  }
  int64_t value = 0;
  auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // "9223372036854775808" passes the digit check, so only from_chars can tell it is out of range.
  if (error == std::errc::result_out_of_range) throw fail("value out of range");
  if (error != std::errc() || stop != number.data() + number.size()) throw fail("invalid syntax");
  return value;
}

}  // namespace orvo::utils
