/*
 * Helpers the choice fields share: building options and escaping their labels, drawing the rows
 * inside the cursor's window with a cursor marker and a per-option mark, and the move help with
 * the position.
 */
#include "internal/ui/term/option_list.h"

#include "internal/encoding/quote.h"

namespace orvo::ui::term {

std::vector<Option> OptionsOf(const std::vector<std::string>& texts) {
  std::vector<Option> options;
  for (const std::string& text : texts) options.push_back({text, text});
  return options;
}

std::vector<Option> ShownOptions(std::vector<Option> options) {
  for (Option& option : options) {
    option.label = encoding::EscapeControls(option.label, encoding::LineEnds::kEscaped);
  }
  return options;
}

std::string OptionLines(const std::vector<Option>& options, const ListCursor& cursor,
                        const Paint& paint, CursorLook look,
                        const std::function<std::string(int index)>& mark) {
  if (options.empty()) return paint(paint.theme.description, "(no options)");
  std::string out;
  // Only the window's rows are drawn, so the cursor's count must not exceed options.size().
  for (int i = cursor.offset(); i < cursor.offset() + cursor.visible(); ++i) {
    if (!out.empty()) out += '\n';
    const bool current = look != CursorLook::kHidden && i == cursor.index();
    const bool accent = current && look == CursorLook::kFocused;
    // Other rows get two spaces so labels line up under the "> " of the current one.
    out += !current ? "  " : accent ? paint(paint.theme.accent, "> ") : "> ";
    out += mark(i);
    const std::string& label = options[i].label;
    out += accent ? paint(paint.theme.accent, label) : label;
  }
  return out;
}

std::string MoveHelp(const ListCursor& cursor) {
  std::string help = "↑/↓ move";
  // The position shows only when the list scrolls: 15 options in 10 rows at index 3 give "↑/↓ move
  // (4/15)".
  if (cursor.visible() < cursor.count()) {
    help += " (" + std::to_string(cursor.index() + 1) + "/" + std::to_string(cursor.count()) + ")";
  }
  return help;
}

}  // namespace orvo::ui::term
