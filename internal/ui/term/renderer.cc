/*
 * Produces the escape bytes for both renderers. Each keeps the previous frame's lines and rewrites
 * only the lines that differ, and Invalidate's dirty_ flag forces one full rewrite. The inline
 * renderer moves relative to the cursor; the full-screen one addresses rows directly.
 */
#include "internal/ui/term/renderer.h"

#include "internal/ui/term/ansi.h"
#include "internal/ui/term/screen.h"
#include "internal/ui/term/style.h"

namespace orvo::ui::term {

std::vector<std::string> ViewLines(std::string_view view, int width) {
  std::vector<std::string> lines = SplitLines(view);
  if (width > 0) {
    for (std::string& line : lines) line = Truncate(line, width);
  }
  return lines;
}

std::string InlineRenderer::Start() { return "\r"; }

std::string InlineRenderer::Render(std::string_view view, Size size) {
  std::vector<std::string> lines = ViewLines(view, size.width);
  if (size.height > 0 && static_cast<int>(lines.size()) > size.height) {
    lines.erase(lines.begin(), lines.end() - size.height);
  }
  // cursor_row_ is the index of the previous frame's last line, where the cursor was left, so
  // moving up by it reaches the first line; unchanged lines are still crossed with "\r\n" so later
  // lines land on their rows.
  std::string out = ansi::CursorUp(cursor_row_) + "\r";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\r\n";
    if (dirty_ || i >= previous_.size() || previous_[i] != lines[i]) {
      // Erasing before writing keeps a line that fills the width intact.
      out += ansi::kEraseLineRight;
      out += lines[i];
    }
  }
  // After shrinking, the cursor steps onto the first stale line, erases from there down and steps
  // back, ending on the new last line.
  if (lines.size() < previous_.size()) {
    out += "\r\n";
    out += ansi::kEraseBelow;
    out += ansi::CursorUp(1);
  }
  cursor_row_ = static_cast<int>(lines.size()) - 1;
  previous_ = std::move(lines);
  dirty_ = false;
  return out;
}

std::string InlineRenderer::Finish(bool keep) {
  std::string out;
  if (keep) {
    out = "\r\n";
  } else {
    out = ansi::CursorUp(cursor_row_) + "\r" + std::string(ansi::kEraseBelow);
  }
  previous_.clear();
  cursor_row_ = 0;
  return out;
}

std::string AltScreenRenderer::Start() {
  return std::string(ansi::kEraseScreen) + std::string(ansi::kCursorHome);
}

std::string AltScreenRenderer::Render(std::string_view view, Size size) {
  std::vector<std::string> lines = ViewLines(view, size.width);
  if (size.height > 0 && static_cast<int>(lines.size()) > size.height) lines.resize(size.height);
  std::string out;
  if (dirty_) out += ansi::kEraseScreen;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!dirty_ && i < previous_.size() && previous_[i] == lines[i]) continue;
    out += ansi::CursorTo(static_cast<int>(i), 0);
    out += ansi::kEraseLineRight;
    out += lines[i];
  }
  // Rows the previous frame had beyond the new one are blanked, unless the whole screen was just
  // erased.
  for (size_t i = lines.size(); i < previous_.size() && !dirty_; ++i) {
    out += ansi::CursorTo(static_cast<int>(i), 0);
    out += ansi::kEraseLineRight;
  }
  previous_ = std::move(lines);
  dirty_ = false;
  return out;
}

std::string AltScreenRenderer::Finish(bool) {
  previous_.clear();
  return "";
}

}  // namespace orvo::ui::term
