// The terminal styles the commands share. They are constants, so they exist before any command
// runs and may be rendered from any thread. Render(text) colours for standard output: colours
// and bold appear only when it is a terminal and NO_COLOR is unset; padding and frames always.
#pragma once

#include "internal/ui/term/style.h"
#include "internal/ui/term/table.h"

namespace orvo::ui {

// The prompt and list title of the resource pickers.
inline constexpr term::Style PickerTitleStyle =
    term::Style().Foreground(term::Color::Hex("#A78BFA")).Bold();

// Success notices: green text in a green frame with curved corners, one blank inside each side.
inline constexpr term::Style SuccessBoxStyle = term::Style()
                                                   .Foreground(term::Color::Hex("#22C55E"))
                                                   .Border(term::kRoundedBorder)
                                                   .BorderForeground(term::Color::Hex("#22C55E"))
                                                   .Padding(0, 1);

// Information notices: the same in blue.
inline constexpr term::Style InfoBoxStyle = term::Style()
                                                .Foreground(term::Color::Hex("#3B82F6"))
                                                .Border(term::kRoundedBorder)
                                                .BorderForeground(term::Color::Hex("#3B82F6"))
                                                .Padding(0, 1);

// Warnings: bold amber text with one blank on each side, no frame.
inline constexpr term::Style WarningStyle =
    term::Style().Foreground(term::Color::Hex("#F59E0B")).Bold().Padding(0, 1);

// Every table of the tool: light single-line frame, header titles in upper case.
inline constexpr term::TableStyle LightTableStyle{};

}  // namespace orvo::ui
