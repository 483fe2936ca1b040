// Byte counts for people, in powers of 1024.
#pragma once

#include <cstdint>
#include <string>

namespace orvo::command::cachecmd::redisanalyzer {

// "1023 B" below 1024; otherwise one decimal and the unit KB, MB, GB, TB, PB or EB, chosen by
// the integer quotient, so that 1048575 reads "1024.0 KB" and 1048576 "1.0 MB".
std::string formatBytes(int64_t bytes);

}  // namespace orvo::command::cachecmd::redisanalyzer
