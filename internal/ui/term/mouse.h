// Mouse events as views see them, and the parser of the SGR encoding that terminals send them
// in once a program has switched mouse reporting on (Program's `mouse` option): ESC [ < b ; x ; y
// and M for a press or m for a release, with no limit on the column or row.
#pragma once

#include <optional>
#include <string_view>

namespace orvo::ui::term {

enum class MouseAction {
  kPress,
  kRelease,
  kWheel,   // one notch; the direction is the button
  kMotion,  // moved with a button held, when the terminal reports that
};

enum class MouseButton {
  kNone,
  kLeft,
  kMiddle,
  kRight,
  kWheelUp,
  kWheelDown,
  kWheelLeft,
  kWheelRight,
  kBackward,  // the side buttons some mice have
  kForward,
};

// A message of the program, like a Key.
struct MouseMsg {
  MouseAction action = MouseAction::kPress;
  MouseButton button = MouseButton::kNone;
  int x = 0;  // the cell's column, 0 at the left
  int y = 0;  // the cell's row, 0 at the top
  bool shift = false;
  bool alt = false;
  bool ctrl = false;

  friend bool operator==(const MouseMsg&, const MouseMsg&) = default;
};

// The event of one SGR report: `params` is what lies between "ESC [" and the final byte
// (starting with '<'), `final` is 'M' or 'm'. Nothing when it is no such report.
std::optional<MouseMsg> ParseSgrMouse(std::string_view params, char final);

}  // namespace orvo::ui::term
