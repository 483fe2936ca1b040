// The full-screen picker: a prompt, a search input and the entries an items function finds for
// the text typed, on the terminal's alternate screen. It blocks until the user chooses or
// leaves, and fails at once, drawing nothing, when standard input or output is no terminal.
#pragma once

#include <string>
#include <utility>

#include "internal/error.h"
#include "internal/picker/errors.h"
#include "internal/picker/item.h"
#include "internal/picker/list.h"
#include "internal/picker/model.h"
#include "internal/ui/term/color.h"
#include "internal/ui/term/program.h"

namespace orvo::picker {

// The list as the picker starts it: empty, size 0 by 0, descriptions shown.
List NewList();

struct TerminalOptions {
  int input_fd = 0;
  int output_fd = 1;
};

// Runs a searching picker with `prompt` above its input over the entries `items` finds, and
// returns the chosen entry's record. Throws orvo::Error "missing items source" (before
// drawing), AbortedByUser when the user leaves with Esc or Ctrl+C or chooses no entry (or one
// with an empty value), or the terminal program's error unchanged ("standard input is not a
// terminal (give the value by its flag; see --help)" and its like).
template <typename T>
T New(const std::string& prompt, ItemsFunc<T> items, TerminalOptions terminal = {}) {
  if (!items) throw Error("missing items source");
  Model<T> model(prompt, std::move(items), NewList(), NewInput(),
                 ui::term::DetectViewProfile(terminal.output_fd));
  ui::term::Program program(
      {.input_fd = terminal.input_fd, .output_fd = terminal.output_fd, .alt_screen = true});
  program.Run(model);
  if (model.aborted() || model.selected_item().value.empty()) throw AbortedByUser();
  return model.selected_item().data;
}

}  // namespace orvo::picker
