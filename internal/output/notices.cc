/*
 * Writes each notice as one rendered line. The two boxes and the warning pass their text to
 * StyledLine with a style from ui/styles.h, and the two steps pass it to Step with a blue or green
 * arrow style. Whether colours appear is left to Style::Render.
 */
#include "internal/output/notices.h"

#include "internal/encoding/quote.h"
#include "internal/ui/styles.h"

namespace orvo::output {
namespace {

namespace term = ui::term;

constexpr term::Style kBold = term::Style().Bold();
// In the tests, Basic(4) and Basic(2) come out as the basic codes 34 and 32.
constexpr term::Style kStepInfo = term::Style().Foreground(term::Color::Basic(4));
constexpr term::Style kStepSuccess = term::Style().Foreground(term::Color::Basic(2));

// The texts hold names and messages from the platform: their control characters are shown
// escaped instead of reaching the terminal.
void StyledLine(std::ostream& out, const term::Style& style, std::string_view text) {
  out << style.Render(encoding::EscapeControls(std::string(text))) << '\n';
}

void Step(std::ostream& out, const term::Style& arrow, std::string_view message) {
  // The arrow and the message are rendered apart, each with its own reset; only the message needs
  // escaping, since the arrow is fixed text.
  out << arrow.Render("==> ") << kBold.Render(encoding::EscapeControls(std::string(message)))
      << '\n';
}

}  // namespace

void SuccessBox(std::ostream& out, std::string_view text) {
  StyledLine(out, ui::SuccessBoxStyle, text);
}

void InfoBox(std::ostream& out, std::string_view text) { StyledLine(out, ui::InfoBoxStyle, text); }

void Warning(std::ostream& out, std::string_view text) { StyledLine(out, ui::WarningStyle, text); }

void InfoStep(std::ostream& out, std::string_view message) { Step(out, kStepInfo, message); }

void SuccessStep(std::ostream& out, std::string_view message) { Step(out, kStepSuccess, message); }

}  // namespace orvo::output
