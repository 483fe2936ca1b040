/*
 * Wraps a status text in the SGR code of its colour, which is the enum's own value (kRed gives
 * ESC[31m), and a reset, with the text's control characters escaped first; ColoredLine adds one
 * line end.
 */
#include "internal/output/colored_line.h"

#include "internal/encoding/quote.h"

namespace orvo::output {

std::string Colored(StatusColor color, std::string_view text) {
  return "\x1b[" + std::to_string(static_cast<int>(color)) + "m" +
         encoding::EscapeControls(std::string(text)) + "\x1b[0m";
}

void ColoredLine(std::ostream& out, StatusColor color, std::string_view text) {
  out << Colored(color, text) << '\n';
}

}  // namespace orvo::output
