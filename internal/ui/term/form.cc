/*
 * Runs a form by handing a FormModel over its groups to a Program that draws inline and keeps the
 * final view. It throws UserAborted after the program ends if the user aborted.
 */
#include "internal/ui/term/form.h"

#include "internal/ui/term/color.h"
#include "internal/ui/term/errors.h"
#include "internal/ui/term/program.h"

namespace orvo::ui::term {

Form::Form(std::vector<Group> groups) : groups_(std::move(groups)) {}

Form::Form(std::shared_ptr<Field> field) : groups_({Group{"", "", {std::move(field)}}}) {}

void Form::Run(const FormOptions& options) {
  // The view profile keeps attributes even under NO_COLOR, so the active button still shows.
  FormModel model(groups_, options.theme, DetectViewProfile(options.output_fd));
  Program program(ProgramOptions{.input_fd = options.input_fd,
                                 .output_fd = options.output_fd,
                                 .alt_screen = false,
                                 .keep_view = true});
  program.Run(model);
  if (model.aborted()) throw UserAborted();
}

}  // namespace orvo::ui::term
