/*
 * Builds the picker's text input, with its prompt set and already focused, and an empty list.
 */
#include "internal/picker/model.h"
#include "internal/picker/picker.h"

namespace orvo::picker {

ui::term::TextInput NewInput() {
  ui::term::TextInput input;
  input.SetPrompt(kInputPrompt);
  input.Focus();
  return input;
}

List NewList() { return List(); }

}  // namespace orvo::picker
