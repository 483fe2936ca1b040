// What the choice fields share: their options and the drawing of the window of options around
// the cursor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "internal/ui/term/field.h"
#include "internal/ui/term/list_cursor.h"

namespace orvo::ui::term {

struct Option {
  std::string label;
  std::string value;
};

// Options whose label and value are the same text.
std::vector<Option> OptionsOf(const std::vector<std::string>& texts);

// The options as the choice fields show them: the labels' control characters escaped (as
// encoding::EscapeControls does, line ends too), since they may hold the platform's names; the
// values stay as they are.
std::vector<Option> ShownOptions(std::vector<Option> options);

// At most this many options show at a time.
inline constexpr int kMaxOptionRows = 10;

// How the option under the cursor shows: with "> " before it, both in the accent style (the
// field has focus); with "> " alone (the answer of a field without focus, among the others of
// its group); or like the others.
enum class CursorLook { kFocused, kChosen, kHidden };

// One line per shown option: the cursor's look, then `mark` (which may be empty) before each
// label.
std::string OptionLines(const std::vector<Option>& options, const ListCursor& cursor,
                        const Paint& paint, CursorLook look,
                        const std::function<std::string(int index)>& mark);

// "↑/↓ move", with the cursor's position when not every option shows.
std::string MoveHelp(const ListCursor& cursor);

}  // namespace orvo::ui::term
