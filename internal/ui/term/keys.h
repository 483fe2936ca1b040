// Key presses as views see them, and the decoder that turns the bytes a terminal sends into them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/ui/term/mouse.h"

namespace orvo::ui::term {

enum class KeyType {
  kRunes,  // printable text: one character, or a whole paste
  kEnter,
  kTab,
  kBackspace,
  kDelete,
  kInsert,
  kEsc,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kFunction,  // F1 to F12, number in `function`
  kCtrl,      // a control character, its letter or sign in `ctrl` ('a' for Ctrl+A)
  kMouse,     // a mouse report, in `mouse`; the program hands it to views as a MouseMsg
  kUnknown,   // a sequence the decoder does not know; views ignore it
};

struct Key {
  KeyType type = KeyType::kUnknown;
  std::string text;  // kRunes: the text
  char ctrl = 0;     // kCtrl: 'a'..'z', '@', '\\', ']', '^', '_'
  int function = 0;  // kFunction: 1..12
  bool alt = false;
  bool shift = false;
  bool control = false;  // Ctrl held with a named key (ctrl+left)
  bool paste = false;    // kRunes that came as a bracketed paste
  MouseMsg mouse;        // kMouse

  // The key's name: "enter", "esc", "ctrl+c", "tab", "shift+tab", "backspace", "delete", "up",
  // "pgdown", "home", "f1", "alt+x", "ctrl+left", "space" for a blank, and the text itself for
  // other printable text, "mouse" for a mouse report.
  std::string Name() const;

  friend bool operator==(const Key&, const Key&) = default;
};

// Decodes a byte stream incrementally. A sequence cut between two reads waits for the next
// Feed; an escape byte alone stays pending until Flush, which the reader calls when no further
// byte arrived shortly after it.
class KeyDecoder {
 public:
  std::vector<Key> Feed(std::string_view bytes);
  // Decodes what is pending as complete: a lone escape byte becomes Esc.
  std::vector<Key> Flush();
  bool Pending() const { return !buffer_.empty(); }

 private:
  // Decodes one key at the front of buffer_; false when more bytes are needed.
  bool DecodeOne(std::vector<Key>& keys, bool final);
  bool DecodeEscape(std::vector<Key>& keys, bool final);
  bool DecodePaste(std::vector<Key>& keys);

  std::string buffer_;
  bool in_paste_ = false;
  std::string paste_;
};

}  // namespace orvo::ui::term
