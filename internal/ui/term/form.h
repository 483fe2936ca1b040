// Forms: groups of fields, each group on one screen drawn inline below the cursor, answered
// field after field as FormModel describes. A form that ended leaves one line per field,
// "title answer"; an aborted form leaves nothing.
//
//   auto web = std::make_shared<InputField>("Web", "Desired count", "", current_web);
//   auto worker = std::make_shared<InputField>("Worker", "Desired count", "", current_worker);
//   Form({Group{"Scaling Version", "", {web, worker}}}).Run();
#pragma once

#include <memory>
#include <vector>

#include "internal/ui/term/field.h"
#include "internal/ui/term/form_model.h"

namespace orvo::ui::term {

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
