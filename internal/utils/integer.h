// Whole numbers typed by users, read strictly.
#pragma once

#include <cstdint>
#include <string>

namespace orvo::utils {

// A decimal signed 64-bit integer: an optional + or -, then digits only (no blanks, fraction or
// base prefix). Throws orvo::Error naming the text and the reason: `parsing "12.5": invalid
// syntax` or `parsing "99999999999999999999": value out of range`.
int64_t ParseInt64(const std::string& text);

}  // namespace orvo::utils
