// A one-line text answer.
#pragma once

#include <functional>
#include <string>

#include "internal/ui/term/field.h"
#include "internal/ui/term/text_input.h"

namespace orvo::ui::term {

class InputField : public Field {
 public:
  // The input starts with `value`; `placeholder` shows while it is empty and is no answer.
  InputField(std::string title, std::string description, const std::string& value,
             std::string placeholder = "");

  void SetValidate(std::function<std::string(const std::string&)> validate) {
    validate_ = std::move(validate);
  }
  std::string value() const { return input_.Value(); }

  bool HandleKey(const Key& key) override;
  std::string Body(const Paint& paint, bool focused) const override;
  std::string Answer() const override { return input_.Value(); }
  std::string Help() const override { return ""; }
  std::string Validate() const override { return validate_ ? validate_(value()) : ""; }
  void SetSize(int width, int body_height) override;
  void SetFocus(bool focused) override;

 private:
  TextInput input_;
  std::function<std::string(const std::string&)> validate_;
};

}  // namespace orvo::ui::term
