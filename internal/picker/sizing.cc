#include "internal/picker/sizing.h"

#include <algorithm>
#include <string>

#include "internal/picker/model.h"
#include "internal/ui/term/width.h"

namespace orvo::picker {

void UpdateListSize(List& list, ui::term::TextInput& input, int width, int height,
                    bool show_input) {
  list.SetSize(width, std::max(1, height - (show_input ? 4 : 2)));
  if (show_input) input.SetWidth(std::max(1, width - ui::term::TextWidth(kInputPrompt) - 1));
}

}  // namespace orvo::picker
