/*
 * The check counts decoded runes, not bytes, and returns the refusal text when there are too few.
 */
#include "internal/ui/term/validators.h"

#include "internal/ui/term/utf8.h"

namespace orvo::ui::term {

TextCheck MinLength(size_t min) {
  return [min](const std::string& text) -> std::string {
    if (ToRunes(text).size() >= min) return "";
    return "input must be at least " + std::to_string(min) + " characters long";
  };
}

}  // namespace orvo::ui::term
