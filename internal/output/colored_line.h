// Plain coloured status lines: one of four basic ANSI foreground colours, reset after the text.
// They always carry their escape sequences, also when the output is no terminal or NO_COLOR is
// set; only the styled notices (notices.h) follow the terminal.
//
//   output::ColoredLine(ctx.out, output::kGreen, "Deletion successful.");
//   ctx.out << output::Colored(output::kBlue, "Visit the URL for the auth dialog:") << "\n";
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace orvo::output {

// The SGR code of each colour: red for failures, green for success and started actions, yellow
// for warnings and declined questions, blue for hints.
enum StatusColor : int { kRed = 31, kGreen = 32, kYellow = 33, kBlue = 34 };

// "ESC[<colour>m" `text` "ESC[0m", the text's own control characters shown escaped (as
// encoding::EscapeControls does: it may hold the platform's names and messages).
std::string Colored(StatusColor color, std::string_view text);

// Colored(color, text) and a line end.
void ColoredLine(std::ostream& out, StatusColor color, std::string_view text);

}  // namespace orvo::output
