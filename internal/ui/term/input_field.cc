#include "internal/ui/term/input_field.h"

namespace orvo::ui::term {

InputField::InputField(std::string title, std::string description, const std::string& value,
                       std::string placeholder)
    : Field(std::move(title), std::move(description)) {
  input_.SetPlaceholder(std::move(placeholder));
  input_.SetValue(value);
}

bool InputField::HandleKey(const Key& key) {
  input_.HandleKey(key);
  return false;
}

std::string InputField::Body(const Paint& paint, bool) const {
  return paint(paint.theme.accent, "> ") + input_.View(paint.profile);
}

void InputField::SetSize(int width, int) {
  // The focus bar and the prompt take four cells, and the cursor may stand after the text.
  input_.SetWidth(width > 5 ? width - 5 : 1);
}

void InputField::SetFocus(bool focused) {
  if (focused) {
    input_.Focus();
  } else {
    input_.Blur();
  }
}

}  // namespace orvo::ui::term
