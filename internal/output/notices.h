// Styled notices, each followed by a line end. Their colours and bold follow standard output
// (which a command's stream is wired to): they appear only on a terminal without NO_COLOR, while
// frames and padding always do. A text's own control characters are shown escaped (as
// encoding::EscapeControls does), since it may hold the platform's names and messages. Plain
// coloured lines that always carry their colours are in colored_line.h.
#pragma once

#include <ostream>
#include <string_view>

namespace orvo::output {

// One line of text in the green framed box with curved corners (ui::SuccessBoxStyle).
void SuccessBox(std::ostream& out, std::string_view text);
// The same in the blue box (ui::InfoBoxStyle).
void InfoBox(std::ostream& out, std::string_view text);
// Bold amber text with one blank on each side (ui::WarningStyle).
void Warning(std::ostream& out, std::string_view text);

// The step lines of the project commands: "==> " in basic blue (a step) or basic green (a
// success), then the message in bold.
void InfoStep(std::ostream& out, std::string_view message);
void SuccessStep(std::ostream& out, std::string_view message);

}  // namespace orvo::output
