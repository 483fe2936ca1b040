/*
 * Scales a byte count by the largest power of 1024 that its integer quotient reaches.
 */
#include "internal/command/cache/redisanalyzer/format_bytes.h"

#include <cstdio>

namespace orvo::command::cachecmd::redisanalyzer {

std::string formatBytes(int64_t bytes) {
  constexpr int64_t kUnit = 1024;
  if (bytes < kUnit) return std::to_string(bytes) + " B";
  int64_t divisor = kUnit;
  int exponent = 0;
  // For 1048575 the quotient is 1023, so the loop never runs and the output is 1048575/1024 =
  // "1024.0 KB".
  for (int64_t n = bytes / kUnit; n >= kUnit; n /= kUnit) {
    divisor *= kUnit;
    ++exponent;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %cB", static_cast<double>(bytes) / divisor,
                "KMGTPE"[exponent]);
  return text;
}

}  // namespace orvo::command::cachecmd::redisanalyzer
