/*
 * Applies a style under the form's colour profile; empty text is returned as it is, without
 * rendering.
 */
#include "internal/ui/term/field.h"

namespace orvo::ui::term {

std::string Paint::operator()(const Style& style, std::string_view text) const {
  if (text.empty()) return "";
  return style.Render(text, profile);
}

}  // namespace orvo::ui::term
