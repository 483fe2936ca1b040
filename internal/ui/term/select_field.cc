/*
 * Implements a single choice by pairing the shown options with a ListCursor. The constructor sizes
 * the cursor and places it on the given value, keys move it, and value, Answer and Body all read
 * the option under it.
 */
#include "internal/ui/term/select_field.h"

#include <algorithm>

namespace orvo::ui::term {

SelectField::SelectField(std::string title, std::vector<Option> options, const std::string& value,
                         std::string description)
    : Field(std::move(title), std::move(description)), options_(ShownOptions(std::move(options))) {
  // Until SetSize supplies a body height, the list shows at most kMaxOptionRows rows.
  cursor_.SetHeight(kMaxOptionRows);
  cursor_.SetCount(static_cast<int>(options_.size()));
  for (size_t i = 0; i < options_.size(); ++i) {
    if (options_[i].value == value) {
      cursor_.Select(static_cast<int>(i));
      break;
    }
  }
}

std::string SelectField::value() const {
  // Without options there is nothing to index, so the value is empty; Answer guards the same way.
  if (options_.empty()) return "";
  return options_[cursor_.index()].value;
}

bool SelectField::HandleKey(const Key& key) {
  cursor_.HandleKey(key);
  return false;
}

std::string SelectField::Body(const Paint& paint, bool focused) const {
  return OptionLines(options_, cursor_, paint, focused ? CursorLook::kFocused : CursorLook::kChosen,
                     [](int) { return ""; });
}

std::string SelectField::Answer() const {
  if (options_.empty()) return "";
  return options_[cursor_.index()].label;
}

// The width is unused; a tall body still shows no more than kMaxOptionRows rows.
void SelectField::SetSize(int, int body_height) {
  cursor_.SetHeight(std::min(body_height, kMaxOptionRows));
}

}  // namespace orvo::ui::term
