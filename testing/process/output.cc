/*
 * Copies text without its carriage returns and escape sequences, letting the toolkit's
 * EscapeLength say how many bytes each sequence spans.
 */
#include "testing/process/output.h"

#include "internal/ui/term/ansi.h"

namespace orvo::testing_support {

std::string PlainText(std::string_view text) {
  std::string plain;
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] == '\x1b') {
      pos += ui::term::ansi::EscapeLength(text, pos);
      continue;
    }
    if (text[pos] != '\r') plain += text[pos];
    ++pos;
  }
  return plain;
}

}  // namespace orvo::testing_support
