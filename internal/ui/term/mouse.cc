/*
 * Parses one SGR mouse report: after '<' come exactly three decimal numbers split by ';', the
 * button code and the 1-based column and row. The code's low two bits choose the button, higher
 * bits add modifiers, motion, wheel or the extra buttons, and the final byte tells a press from a
 * release.
 */
#include "internal/ui/term/mouse.h"

#include <charconv>

namespace orvo::ui::term {
namespace {

// The bits of the button code beside the button itself.
constexpr int kShift = 4;
constexpr int kAlt = 8;
constexpr int kCtrl = 16;
constexpr int kMotion = 32;
constexpr int kWheel = 64;
constexpr int kExtra = 128;  // buttons 8 to 11

// The next number of `text` up to `end` (';' or the end of the text), moving `text` past it.
std::optional<int> Number(std::string_view& text, bool last) {
  const size_t end = last ? text.size() : text.find(';');
  if (end == 0 || end == std::string_view::npos) return std::nullopt;
  int value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + end, value);
  if (error != std::errc() || stop != text.data() + end) return std::nullopt;
  text.remove_prefix(last ? end : end + 1);
  return value;
}

// Extra buttons allow only numbers 0 and 1, so 130 is refused; the wheel and plain tables cover
// all four values, and plain 3 is kNone, as in motion code 35.
std::optional<MouseButton> Button(int code) {
  const int number = code & 3;
  if ((code & kExtra) != 0) {
    if (number == 0) return MouseButton::kBackward;
    if (number == 1) return MouseButton::kForward;
    return std::nullopt;
  }
  if ((code & kWheel) != 0) {
    constexpr MouseButton kWheels[] = {MouseButton::kWheelUp, MouseButton::kWheelDown,
                                       MouseButton::kWheelLeft, MouseButton::kWheelRight};
    return kWheels[number];
  }
  constexpr MouseButton kButtons[] = {MouseButton::kLeft, MouseButton::kMiddle, MouseButton::kRight,
                                      MouseButton::kNone};
  return kButtons[number];
}

}  // namespace

std::optional<MouseMsg> ParseSgrMouse(std::string_view params, char final) {
  if ((final != 'M' && final != 'm') || params.empty() || params[0] != '<') return std::nullopt;
  params.remove_prefix(1);
  const std::optional<int> code = Number(params, false);
  const std::optional<int> column = Number(params, false);
  const std::optional<int> row = Number(params, true);
  // 255 is the most the code's bits can form; cells start at 1, so 0 is refused before the shift
  // to 0-based x and y.
  if (!code || !column || !row || *code < 0 || *code > 255 || *column < 1 || *row < 1) {
    return std::nullopt;
  }
  const std::optional<MouseButton> button = Button(*code);
  if (!button) return std::nullopt;
  MouseMsg mouse;
  mouse.button = *button;
  mouse.x = *column - 1;
  mouse.y = *row - 1;
  mouse.shift = (*code & kShift) != 0;
  mouse.alt = (*code & kAlt) != 0;
  mouse.ctrl = (*code & kCtrl) != 0;
  // Motion is checked first; a wheel notch has no release, so only plain and extra buttons read
  // the final byte. Code 81 = 64 + 16 + 1 is a wheel notch down with Ctrl.
  if ((*code & kMotion) != 0) {
    mouse.action = MouseAction::kMotion;
  } else if ((*code & (kWheel | kExtra)) == kWheel) {
    mouse.action = MouseAction::kWheel;
  } else {
    mouse.action = final == 'M' ? MouseAction::kPress : MouseAction::kRelease;
  }
  return mouse;
}

}  // namespace orvo::ui::term
