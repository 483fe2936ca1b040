// How the picker divides the window between its input and its list.
#pragma once

#include "internal/picker/list.h"
#include "internal/ui/term/text_input.h"

namespace orvo::picker {

// The list takes the window's width and its height less 4 lines for the prompt, a blank, the
// input and a blank, at least 1. The input's text fills the width left of its prompt and the
// cursor cell.
void UpdateListSize(List& list, ui::term::TextInput& input, int width, int height);

}  // namespace orvo::picker
