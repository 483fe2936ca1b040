/*
 * Sizes the picker's list and input from the window, clamping each to at least one so a tiny
 * window never yields zero or negative sizes.
 */
#include "internal/picker/sizing.h"

#include <algorithm>
#include <string>

#include "internal/picker/model.h"
#include "internal/ui/term/width.h"

namespace orvo::picker {

void UpdateListSize(List& list, ui::term::TextInput& input, int width, int height) {
  list.SetSize(width, std::max(1, height - 4));
  input.SetWidth(std::max(1, width - ui::term::TextWidth(kInputPrompt) - 1));
}

}  // namespace orvo::picker
