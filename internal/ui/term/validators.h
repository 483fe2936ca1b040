// Checks for the answers of form fields; each returns why an answer is refused, or empty text.
#pragma once

#include <functional>
#include <string>

namespace orvo::ui::term {

using TextCheck = std::function<std::string(const std::string&)>;

// Refuses a text of fewer than `min` characters (characters, not bytes) with "input must be at
// least <min> characters long".
TextCheck MinLength(size_t min);

}  // namespace orvo::ui::term
