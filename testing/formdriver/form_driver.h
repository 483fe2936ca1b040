// A form's model driven as the program drives it, without a terminal, in plain text: for tests
// of forms, the toolkit's and the commands' own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/ui/term/form_model.h"
#include "internal/ui/term/probe.h"

namespace orvo::testing_support {

class FormDriver {
 public:
  explicit FormDriver(const std::vector<ui::term::Group>& groups, ui::term::Size size = {80, 40});

  ui::term::FormModel& model() { return model_; }
  const ui::term::FormModel& model() const { return model_; }
  bool quit() const { return quit_; }

  // Hands every key of `bytes` to the model, as long as it has not quit.
  void Type(std::string_view bytes);
  std::vector<std::string> Lines() const;

 private:
  // The model keeps a reference to its theme.
  ui::term::FormTheme theme_;
  ui::term::FormModel model_;
  bool quit_ = false;
};

// Expects each text of `shows` on a line of the driver's frame and none of `hides`; a failure
// names `context` and shows the frame.
void ExpectFrame(const FormDriver& driver, const std::vector<std::string>& shows,
                 const std::vector<std::string>& hides, const std::string& context);

// Whether a line of `lines` holds `text`.
bool Shows(const std::vector<std::string>& lines, std::string_view text);
// The index of the first line that starts with `prefix`, or -1.
int LineStarting(const std::vector<std::string>& lines, std::string_view prefix);

}  // namespace orvo::testing_support
