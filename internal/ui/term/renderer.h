// Turns successive views into the bytes that update the terminal, rewriting only the lines that
// changed since the previous frame. Lines are cut to the terminal's width, so that none wraps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/ui/term/probe.h"

namespace orvo::ui::term {

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Bytes written once before the first frame.
  virtual std::string Start() = 0;
  // Bytes that turn the previous frame into `view` on a terminal of `size` (0 for an unknown
  // width or height: no cutting).
  virtual std::string Render(std::string_view view, Size size) = 0;
  // Bytes written once after the last frame; `keep` leaves the last frame on the terminal.
  virtual std::string Finish(bool keep) = 0;
  // Redraws every line at the next frame (after a resize, when the terminal may have changed).
  virtual void Invalidate() = 0;
};

// Draws in the lines below the cursor's line, as forms, prompts and progress bars do. A view
// taller than the terminal shows its last lines.
class InlineRenderer final : public Renderer {
 public:
  std::string Start() override;
  std::string Render(std::string_view view, Size size) override;
  std::string Finish(bool keep) override;
  void Invalidate() override { dirty_ = true; }

 private:
  std::vector<std::string> previous_;
  int cursor_row_ = 0;
  bool dirty_ = false;
};

// Draws on the alternate screen, as full-screen views do; entering and leaving that screen is
// the TerminalGuard's job, so that a signal leaves it too. A view taller than the terminal
// shows its first lines.
class AltScreenRenderer final : public Renderer {
 public:
  std::string Start() override;
  std::string Render(std::string_view view, Size size) override;
  std::string Finish(bool keep) override;
  void Invalidate() override { dirty_ = true; }

 private:
  std::vector<std::string> previous_;
  bool dirty_ = false;
};

// The lines of a view cut to the width (0: unlimited).
std::vector<std::string> ViewLines(std::string_view view, int width);

}  // namespace orvo::ui::term
