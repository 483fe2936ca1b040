// What orvo's notices look like where standard output is no terminal: frame, no colours.
#pragma once

#include <string>

namespace orvo::testing_support {

// A one-line box of SuccessBox or InfoBox, with its line end. `text` is ASCII.
inline std::string PlainBox(const std::string& text) {
  std::string edge;
  for (size_t i = 0; i < text.size() + 2; ++i) edge += "─";
  return "╭" + edge + "╮\n│ " + text + " │\n╰" + edge + "╯\n";
}

}  // namespace orvo::testing_support
