// Forms: groups of fields answered one after the other, drawn inline below the cursor. Enter
// (or Tab) submits the field under focus once its check passes and moves on, Shift+Tab goes
// back, Ctrl+C aborts. A form that ended leaves one line per field, "title answer"; an
// aborted form leaves nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/ui/term/field.h"

namespace orvo::ui::term {

struct Group {
  std::string title;
  std::string description;
  std::vector<std::shared_ptr<Field>> fields;
};

struct FormOptions {
  int input_fd = 0;
  // Forms are drawn on standard error, so that standard output carries only results.
  int output_fd = 2;
  FormTheme theme;
};

class Form {
 public:
  explicit Form(std::vector<Group> groups);
  // A form of one field.
  explicit Form(std::shared_ptr<Field> field);

  // Runs the form to its end; the answers are then in the fields. Throws UserAborted on Ctrl+C
  // and orvo::Error when the form cannot run (input or output no terminal: at once, before
  // anything is drawn; or the terminal input ending).
  void Run(const FormOptions& options = {});

 private:
  std::vector<Group> groups_;
};

}  // namespace orvo::ui::term
