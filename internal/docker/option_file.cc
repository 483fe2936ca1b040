/*
 * Builds a [client] option file that holds only the password, double-quoted and escaped.
 */
#include "internal/docker/option_file.h"

namespace orvo::docker {

std::string ClientOptionFile(const std::string& password) {
  std::string quoted;
  for (char c : password) {
    // Backslash and double quote are escaped so they cannot end the value early. Newline, carriage
    // return, tab and backspace become two-character escapes so the value stays on one line.
    switch (c) {
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\b':
        quoted += "\\b";
        break;
      default:
        quoted += c;
    }
  }
  return "[client]\npassword=\"" + quoted + "\"\n";
}

}  // namespace orvo::docker
