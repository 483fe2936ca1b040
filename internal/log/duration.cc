/*
 * Formats a signed nanosecond count the way Go's time.Duration prints it, in ns, µs or ms below
 * one second. From one second up it prints hours and minutes only when they are non-zero, then
 * seconds. Fraction divides by a power of ten and drops trailing zeros: 1234000 ns gives
 * "1.234ms".
 */
#include "internal/log/duration.h"

#include <cstdint>

namespace orvo::log {
namespace {

// Writes v / 10^precision with its fraction, trailing zeros (and a bare point) dropped.
std::string Fraction(uint64_t v, int precision) {
  std::string frac;
  bool printing = false;
  for (int i = 0; i < precision; ++i) {
    int digit = static_cast<int>(v % 10);
    // Zeros are skipped only until the first non-zero digit from the right. After that every digit
    // is kept, so 1050000 at precision 6 gives "1.05".
    printing = printing || digit != 0;
    if (printing) frac.insert(frac.begin(), static_cast<char>('0' + digit));
    v /= 10;
  }
  std::string out = std::to_string(v);
  if (!frac.empty()) out += "." + frac;
  return out;
}

}  // namespace

std::string FormatDuration(std::chrono::nanoseconds duration) {
  int64_t ns = duration.count();
  if (ns == 0) return "0s";
  bool negative = ns < 0;
  // Negating after adding one keeps INT64_MIN from overflowing. Its magnitude, 2^63, fits in
  // uint64_t.
  uint64_t u = negative ? static_cast<uint64_t>(-(ns + 1)) + 1 : static_cast<uint64_t>(ns);
  std::string out;
  if (u < 1000) {
    out = std::to_string(u) + "ns";
  } else if (u < 1000000) {
    out = Fraction(u, 3) + "µs";
  } else if (u < 1000000000) {
    out = Fraction(u, 6) + "ms";
  } else {
    // For 3723500000000 ns: minutes = 62, seconds_ns = 3500000000 → "3.5s", then "2m3.5s", then
    // "1h2m3.5s". Exactly one minute gives "1m0s".
    uint64_t seconds_ns = u % 60000000000ULL;
    uint64_t minutes = u / 60000000000ULL;
    out = Fraction(seconds_ns, 9) + "s";
    if (minutes > 0) {
      out = std::to_string(minutes % 60) + "m" + out;
      if (minutes >= 60) out = std::to_string(minutes / 60) + "h" + out;
    }
  }
  return negative ? "-" + out : out;
}

}  // namespace orvo::log
