/*
 * A multiple choice field: chosen_ holds one flag per option, parallel to options_, and cursor_
 * tracks the option under the cursor within at most kMaxOptionRows rows. Keys toggle flags or move
 * the cursor; values, Answer, Body and Validate all read the same flags.
 */
#include "internal/ui/term/multi_select_field.h"

#include <algorithm>

namespace orvo::ui::term {

MultiSelectField::MultiSelectField(std::string title, std::vector<Option> options,
                                   const std::vector<std::string>& chosen, std::string description)
    : Field(std::move(title), std::move(description)), options_(ShownOptions(std::move(options))) {
  // Matching uses the unescaped values; chosen values that match no option are ignored.
  for (const Option& option : options_) {
    chosen_.push_back(std::find(chosen.begin(), chosen.end(), option.value) != chosen.end());
  }
  cursor_.SetHeight(kMaxOptionRows);
  cursor_.SetCount(static_cast<int>(options_.size()));
}

std::vector<std::string> MultiSelectField::values() const {
  std::vector<std::string> values;
  for (size_t i = 0; i < options_.size(); ++i) {
    if (chosen_[i]) values.push_back(options_[i].value);
  }
  return values;
}

bool MultiSelectField::HandleKey(const Key& key) {
  const std::string name = key.Name();
  if ((name == "space" || name == "x") && !options_.empty()) {
    const size_t index = static_cast<size_t>(cursor_.index());
    // The empty check above keeps the cursor's index 0 from reaching into an empty chosen_.
    chosen_[index] = !chosen_[index];
  } else if (name == "ctrl+a") {
    // Clears every flag when all are set, otherwise sets all; with no options all_of is true and
    // fill touches nothing.
    const bool all = std::all_of(chosen_.begin(), chosen_.end(), [](bool on) { return on; });
    std::fill(chosen_.begin(), chosen_.end(), !all);
  } else {
    cursor_.HandleKey(key);
  }
  return false;
}

std::string MultiSelectField::Body(const Paint& paint, bool focused) const {
  // Without focus the ticks alone are the answer; where the cursor stood means nothing then.
  const CursorLook look = focused ? CursorLook::kFocused : CursorLook::kHidden;
  return OptionLines(options_, cursor_, paint, look, [&](int index) {
    return chosen_[index] ? paint(paint.theme.accent, "[x] ") : std::string("[ ] ");
  });
}

// Chosen labels in option order, such as "a, c"; "none" when nothing is chosen.
std::string MultiSelectField::Answer() const {
  std::string answer;
  for (size_t i = 0; i < options_.size(); ++i) {
    if (!chosen_[i]) continue;
    if (!answer.empty()) answer += ", ";
    answer += options_[i].label;
  }
  return answer.empty() ? "none" : answer;
}

std::string MultiSelectField::Help() const {
  return MoveHelp(cursor_) + " • space toggle • ctrl+a all";
}

// The window never grows past kMaxOptionRows on a tall body; the width is not used.
void MultiSelectField::SetSize(int, int body_height) {
  cursor_.SetHeight(std::min(body_height, kMaxOptionRows));
}

}  // namespace orvo::ui::term
