// A yes-or-no question: two buttons, the answer starting at the given value.
#pragma once

#include "internal/ui/term/field.h"

namespace orvo::ui::term {

class ConfirmField : public Field {
 public:
  ConfirmField(std::string title, std::string affirmative, std::string negative, bool value);

  bool value() const { return value_; }

  // Left/Right, h/l toggle; y and n choose and submit.
  bool HandleKey(const Key& key) override;
  std::string Body(const Paint& paint, bool focused) const override;
  std::string Answer() const override { return value_ ? affirmative_ : negative_; }
  std::string Help() const override { return "←/→ toggle • y/n choose"; }
  std::string Validate() const override { return ""; }

 private:
  std::string affirmative_;
  std::string negative_;
  bool value_;
};

}  // namespace orvo::ui::term
