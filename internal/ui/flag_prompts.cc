/*
 * Implements the two flag-backed prompts. Each reads the flag through the lookup first and opens a
 * one-field form only when the flag gives no usable value. SelectOneFlag also asks the current
 * probe whether standard input is a terminal, choosing between asking and failing.
 */
#include <exception>
#include <memory>

#include "internal/error.h"
#include "internal/ui/prompts.h"
#include "internal/ui/term/form.h"
#include "internal/ui/term/input_field.h"
#include "internal/ui/term/probe.h"

namespace orvo::ui {

std::string InputFlag(const FlagLookup& flags, const std::string& name, const std::string& title,
                      const std::string& default_value) {
  const TextFlag flag = flags(name);
  if (flag.given && !flag.value.empty()) return flag.value;
  // The field starts with default_value as its text; the flag's own default in flag.value is never
  // used.
  auto field = std::make_shared<term::InputField>(title, "", default_value);
  field->SetValidate([](const std::string& value) {
    return value.empty() ? std::string(kInputCannotBeEmpty) : std::string();
  });
  term::Form(field).Run();
  return field->value();
}

std::string SelectOneFlag(const FlagLookup& flags, const std::string& name,
                          const std::vector<std::string>& options, const std::string& title) {
  TextFlag flag;
  try {
    flag = flags(name);
  } catch (const std::exception&) {
    flag = TextFlag{};
  }
  // Descriptor 0 is tested, so the answer depends on standard input only.
  if (term::CurrentProbe().is_terminal(0)) {
    if (flag.given && !flag.value.empty()) return flag.value;
    return Select(title, options, "");
  }
  // given is not checked off a terminal, so a default the parser filled in is accepted.
  if (!flag.value.empty()) return flag.value;
  throw Error("flag " + name + " is required");
}

}  // namespace orvo::ui
