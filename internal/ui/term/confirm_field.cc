/*
 * A two-button yes-or-no field: keys flip or set value_, and Body draws the chosen button in the
 * active style and the other in the inactive one.
 */
#include "internal/ui/term/confirm_field.h"

namespace orvo::ui::term {

ConfirmField::ConfirmField(std::string title, std::string affirmative, std::string negative,
                           bool value)
    : Field(std::move(title)),
      affirmative_(std::move(affirmative)),
      negative_(std::move(negative)),
      value_(value) {}

bool ConfirmField::HandleKey(const Key& key) {
  const std::string name = key.Name();
  if (name == "left" || name == "right" || name == "h" || name == "l") {
    // Toggling does not submit, so the form waits for enter.
    value_ = !value_;
  } else if (name == "y" || name == "Y") {
    value_ = true;
    return true;
  } else if (name == "n" || name == "N") {
    value_ = false;
    return true;
  }
  // Any other key is ignored and does not submit.
  return false;
}

std::string ConfirmField::Body(const Paint& paint, bool) const {
  // Brackets mark the chosen button also where no attribute can be shown.
  auto button = [&](const std::string& label, bool chosen) {
    if (chosen) return paint(paint.theme.active_button, "[ " + label + " ]");
    return paint(paint.theme.inactive_button, "  " + label + "  ");
  };
  // value_ decides which button is chosen, so exactly one of the two ever is.
  return button(affirmative_, value_) + "  " + button(negative_, !value_);
}

}  // namespace orvo::ui::term
