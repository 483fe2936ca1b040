// A single choice over a list of options.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "internal/ui/term/field.h"
#include "internal/ui/term/list_cursor.h"
#include "internal/ui/term/option_list.h"

namespace orvo::ui::term {

class SelectField : public Field {
 public:
  // The cursor starts on the first option whose value is `value`, else on the first option.
  SelectField(std::string title, std::vector<Option> options, const std::string& value,
              std::string description = "");

  // A check of the chosen value: the reason it is refused, or empty.
  void SetValidate(std::function<std::string(const std::string&)> validate) {
    validate_ = std::move(validate);
  }
  // The value of the option under the cursor; empty without options.
  std::string value() const;

  bool HandleKey(const Key& key) override;
  std::string Body(const Paint& paint, bool focused) const override;
  std::string Answer() const override;
  std::string Help() const override { return MoveHelp(cursor_); }
  std::string Validate() const override { return validate_ ? validate_(value()) : ""; }
  void SetSize(int width, int body_height) override;

 private:
  std::vector<Option> options_;
  ListCursor cursor_;
  std::function<std::string(const std::string&)> validate_;
};

}  // namespace orvo::ui::term
