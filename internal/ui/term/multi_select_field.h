// A multiple choice over a list of options; choosing none is allowed unless a check refuses it.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "internal/ui/term/field.h"
#include "internal/ui/term/list_cursor.h"
#include "internal/ui/term/option_list.h"

namespace orvo::ui::term {

class MultiSelectField : public Field {
 public:
  // Options whose value is in `chosen` start chosen.
  MultiSelectField(std::string title, std::vector<Option> options,
                   const std::vector<std::string>& chosen, std::string description = "");

  void SetValidate(std::function<std::string(const std::vector<std::string>&)> validate) {
    validate_ = std::move(validate);
  }
  // The values of the chosen options, in option order.
  std::vector<std::string> values() const;

  // Space or x toggles the option under the cursor, Ctrl+A all of them.
  bool HandleKey(const Key& key) override;
  std::string Body(const Paint& paint, bool focused) const override;
  std::string Answer() const override;
  std::string Help() const override;
  std::string Validate() const override { return validate_ ? validate_(values()) : ""; }
  void SetSize(int width, int body_height) override;

 private:
  std::vector<Option> options_;
  std::vector<bool> chosen_;
  ListCursor cursor_;
  std::function<std::string(const std::vector<std::string>&)> validate_;
};

}  // namespace orvo::ui::term
