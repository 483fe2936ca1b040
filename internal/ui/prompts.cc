/*
 * Implements the shared prompts. Each builds one term field, wraps it in a Form that runs at once,
 * and reads the field's value after the form returns. The field is held by shared_ptr, so the
 * local copy keeps it readable after the Form is gone.
 */
#include "internal/ui/prompts.h"

#include <exception>
#include <memory>

#include "internal/ui/term/confirm_field.h"
#include "internal/ui/term/form.h"
#include "internal/ui/term/multi_select_field.h"
#include "internal/ui/term/select_field.h"

namespace orvo::ui {

bool Confirm(const std::string& title, bool default_answer) {
  // The two answers are labelled "Yes!" and "No.".
  auto field = std::make_shared<term::ConfirmField>(title, "Yes!", "No.", default_answer);
  try {
    term::Form(field).Run();
  } catch (const std::exception&) {
    return false;
  }
  return field->value();
}

std::string Select(const std::string& title, const std::vector<std::string>& options,
                   const std::string& default_value) {
  auto field = std::make_shared<term::SelectField>(title, term::OptionsOf(options), default_value);
  // The same empty check as InputFlag, so both prompts refuse an empty answer with one text.
  field->SetValidate([](const std::string& value) {
    return value.empty() ? std::string(kInputCannotBeEmpty) : std::string();
  });
  term::Form(field).Run();
  return field->value();
}

std::vector<std::string> MultiSelect(const std::string& title,
                                     const std::vector<std::string>& options,
                                     const std::vector<std::string>& preselected) {
  auto field =
      std::make_shared<term::MultiSelectField>(title, term::OptionsOf(options), preselected);
  // No validator is set, so an empty selection is returned as it is.
  term::Form(field).Run();
  return field->values();
}

}  // namespace orvo::ui
