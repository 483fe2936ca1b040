// The six fields of a rate-limit rule on one page, as `rate-limit create` asks for them. The
// form model's tests and the terminal demo use it too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/ui/term/form_model.h"
#include "internal/ui/term/input_field.h"
#include "internal/ui/term/multi_select_field.h"
#include "internal/ui/term/select_field.h"

namespace orvo::command::ratelimitcmd {

// What a rule form is filled in with before it opens: the flags of `create`.
struct RuleFlags {
  std::string rule_id;
  std::string method;
  std::string path;
  std::string limit;
  std::vector<std::string> identifiers;
  std::string stage = "fetch";
};

struct RuleForm {
  std::shared_ptr<ui::term::InputField> name;
  std::shared_ptr<ui::term::SelectField> method;
  std::shared_ptr<ui::term::InputField> path;
  std::shared_ptr<ui::term::InputField> limit;
  std::shared_ptr<ui::term::MultiSelectField> identifiers;
  std::shared_ptr<ui::term::SelectField> stage;
  std::vector<ui::term::Group> groups;

  explicit RuleForm(const RuleFlags& flags);
};

}  // namespace orvo::command::ratelimitcmd
