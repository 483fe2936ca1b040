// Plain coloured status lines: ANSI foreground colours, always sent, also off a terminal.
#pragma once

#include <string>
#include <string_view>

namespace orvo::auth {

inline constexpr int kGreen = 32;
inline constexpr int kYellow = 33;
inline constexpr int kBlue = 34;

inline std::string Colored(int colour, std::string_view text) {
  return "\x1b[" + std::to_string(colour) + "m" + std::string(text) + "\x1b[0m";
}

}  // namespace orvo::auth
