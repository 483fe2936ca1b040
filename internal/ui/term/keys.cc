/*
 * Turns raw terminal bytes into Keys. KeyDecoder buffers what it is fed and takes one key at a
 * time from the front: control bytes, UTF-8 runes, CSI and SS3 sequences, an escape before another
 * key read as Alt, and a bracketed paste gathered into one text key. Feed stops at an incomplete
 * sequence and keeps it for the next bytes, while Flush decodes whatever is left as it stands.
 * Key::Name gives names such as "ctrl+c" or "shift+tab".
 */
#include "internal/ui/term/keys.h"

#include <charconv>

#include "internal/ui/term/utf8.h"

namespace orvo::ui::term {
namespace {

constexpr std::string_view kPasteEnd = "\x1b[201~";

Key Named(KeyType type) {
  Key key;
  key.type = type;
  return key;
}

Key Control(char letter) {
  Key key = Named(KeyType::kCtrl);
  key.ctrl = letter;
  return key;
}

Key Function(int number) {
  Key key = Named(KeyType::kFunction);
  key.function = number;
  return key;
}

// The key of a control byte (below 0x20, or DEL).
Key ControlByte(unsigned char byte) {
  // Enter, Tab and Backspace have bytes of their own. Other bytes become Ctrl with the letter
  // counted from 'a', so 0x03 gives ctrl+c, and 0x00 and 0x1C to 0x1F map to punctuation.
  switch (byte) {
    case '\r':
    case '\n':
      return Named(KeyType::kEnter);
    case '\t':
      return Named(KeyType::kTab);
    case 0x08:
    case 0x7F:
      return Named(KeyType::kBackspace);
    case 0x00:
      return Control('@');
    case 0x1C:
      return Control('\\');
    case 0x1D:
      return Control(']');
    case 0x1E:
      return Control('^');
    case 0x1F:
      return Control('_');
    default:
      return Control(static_cast<char>('a' + byte - 1));
  }
}

// The number of bytes the UTF-8 sequence led by `lead` has; 1 for a byte that leads none.
size_t ExpectedLength(unsigned char lead) {
  // 0xC0, 0xC1 and bytes above 0xF4 never lead a valid sequence, so they count as one byte.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Splits decimal parameters separated by ';'. An empty or non-numeric part counts as 0, and empty
// params give {0}, so numbers[0] always exists. For example, "1;" gives {1, 0}.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> numbers;
  size_t start = 0;
  while (start <= params.size()) {
    size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    int value = 0;
    std::from_chars(params.data() + start, params.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

Key Csi(std::string_view params, char final) {
  // The mouse parse is tried first, because the check below turns any other parameters that start
  // with '<' into an unknown key.
  if (const std::optional<MouseMsg> mouse = ParseSgrMouse(params, final)) {
    Key key = Named(KeyType::kMouse);
    key.mouse = *mouse;
    return key;
  }
  if (!params.empty() && (params[0] == '<' || params[0] == '?' || params[0] == '>')) {
    return Named(KeyType::kUnknown);
  }
  const std::vector<int> numbers = Numbers(params);
  const int first = numbers[0];
  // The second parameter is 1 plus a bit mask, with shift 1, alt 2 and control 4. For example,
  // "1;5" with 'C' gives 5 - 1 = 4, which is Ctrl+Right.
  const int modifiers = numbers.size() > 1 && numbers[1] > 1 ? numbers[1] - 1 : 0;
  Key key;
  switch (final) {
    case 'A':
      key = Named(KeyType::kUp);
      break;
    case 'B':
      key = Named(KeyType::kDown);
      break;
    case 'C':
      key = Named(KeyType::kRight);
      break;
    case 'D':
      key = Named(KeyType::kLeft);
      break;
    case 'H':
      key = Named(KeyType::kHome);
      break;
    case 'F':
      key = Named(KeyType::kEnd);
      break;
    // Shift+Tab returns before the modifiers apply, so it carries shift and nothing else.
    case 'Z':
      key = Named(KeyType::kTab);
      key.shift = true;
      return key;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // 'P' to 'S' give F1 to F4.
      key = Function(final - 'P' + 1);
      break;
    case '~':
      // 1 and 7 are Home, 4 and 8 End; 11–15 give F1–F5, 17–21 give F6–F10, and 23 and 24 give F11
      // and F12.
      if (first == 1 || first == 7) {
        key = Named(KeyType::kHome);
      } else if (first == 2) {
        key = Named(KeyType::kInsert);
      } else if (first == 3) {
        key = Named(KeyType::kDelete);
      } else if (first == 4 || first == 8) {
        key = Named(KeyType::kEnd);
      } else if (first == 5) {
        key = Named(KeyType::kPageUp);
      } else if (first == 6) {
        key = Named(KeyType::kPageDown);
      } else if (first >= 11 && first <= 15) {
        key = Function(first - 10);
      } else if (first >= 17 && first <= 21) {
        key = Function(first - 11);
      } else if (first == 23 || first == 24) {
        key = Function(first - 12);
      } else {
        return Named(KeyType::kUnknown);
      }
      break;
    default:
      return Named(KeyType::kUnknown);
  }
  key.shift = (modifiers & 1) != 0;
  key.alt = (modifiers & 2) != 0;
  key.control = (modifiers & 4) != 0;
  return key;
}

Key Ss3(char final) {
  switch (final) {
    case 'A':
      return Named(KeyType::kUp);
    case 'B':
      return Named(KeyType::kDown);
    case 'C':
      return Named(KeyType::kRight);
    case 'D':
      return Named(KeyType::kLeft);
    case 'H':
      return Named(KeyType::kHome);
    case 'F':
      return Named(KeyType::kEnd);
    case 'M':
      return Named(KeyType::kEnter);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Function(final - 'P' + 1);
    default:
      return Named(KeyType::kUnknown);
  }
}

// Turns CR and CRLF into LF, so "a\r\nb" and "a\rb" both become "a\nb", while a lone LF stays.
std::string NormalisePaste(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string Key::Name() const {
  std::string prefix;
  if (control) prefix += "ctrl+";
  if (alt) prefix += "alt+";
  if (shift) prefix += "shift+";
  switch (type) {
    case KeyType::kRunes:
      return prefix + (text == " " ? "space" : text);
    case KeyType::kEnter:
      return prefix + "enter";
    case KeyType::kTab:
      return prefix + "tab";
    case KeyType::kBackspace:
      return prefix + "backspace";
    case KeyType::kDelete:
      return prefix + "delete";
    case KeyType::kInsert:
      return prefix + "insert";
    case KeyType::kEsc:
      return prefix + "esc";
    case KeyType::kUp:
      return prefix + "up";
    case KeyType::kDown:
      return prefix + "down";
    case KeyType::kLeft:
      return prefix + "left";
    case KeyType::kRight:
      return prefix + "right";
    case KeyType::kHome:
      return prefix + "home";
    case KeyType::kEnd:
      return prefix + "end";
    case KeyType::kPageUp:
      return prefix + "pgup";
    case KeyType::kPageDown:
      return prefix + "pgdown";
    case KeyType::kFunction:
      return prefix + "f" + std::to_string(function);
    case KeyType::kCtrl:
      return prefix + "ctrl+" + std::string(1, ctrl);
    case KeyType::kMouse:
      // Mouse keys get no modifier prefix.
      return "mouse";
    case KeyType::kUnknown:
      break;
  }
  return "unknown";
}

std::vector<Key> KeyDecoder::Feed(std::string_view bytes) {
  buffer_ += bytes;
  std::vector<Key> keys;
  // DecodeOne returns false when the buffer is empty or starts with an incomplete sequence, which
  // stays in buffer_ for the next Feed.
  while (DecodeOne(keys, false)) {
  }
  return keys;
}

std::vector<Key> KeyDecoder::Flush() {
  std::vector<Key> keys;
  // With `final` set, incomplete input is decoded as it stands instead of waiting for more bytes.
  while (DecodeOne(keys, true)) {
  }
  return keys;
}

bool KeyDecoder::DecodeOne(std::vector<Key>& keys, bool final) {
  // Inside a paste every byte is text until the end marker, so the paste is checked before
  // anything else.
  if (in_paste_) return DecodePaste(keys);
  if (buffer_.empty()) return false;
  const auto lead = static_cast<unsigned char>(buffer_[0]);
  if (lead == 0x1B) return DecodeEscape(keys, final);
  if (lead < 0x20 || lead == 0x7F) {
    keys.push_back(ControlByte(lead));
    buffer_.erase(0, 1);
    return true;
  }
  // A rune cut off by a read waits for its remaining bytes when the buffer is shorter than its
  // lead byte announces. Flush forces it out anyway.
  if (!final && buffer_.size() < ExpectedLength(lead) &&
      EndsInPartialRune(std::string_view(buffer_))) {
    return false;
  }
  size_t pos = 0;
  const char32_t rune = DecodeRune(buffer_, &pos);
  Key key = Named(KeyType::kRunes);
  AppendRune(key.text, rune);
  buffer_.erase(0, pos);
  keys.push_back(std::move(key));
  return true;
}

bool KeyDecoder::DecodeEscape(std::vector<Key>& keys, bool final) {
  // A lone escape may be the start of a sequence still arriving, so only Flush makes it the Esc
  // key.
  if (buffer_.size() == 1) {
    if (!final) return false;
    keys.push_back(Named(KeyType::kEsc));
    buffer_.clear();
    return true;
  }
  const char kind = buffer_[1];
  if (kind == '[') {
    size_t i = 2;
    while (i < buffer_.size()) {
      const auto byte = static_cast<unsigned char>(buffer_[i]);
      // Bytes 0x20–0x3F continue the sequence, and a byte in 0x40–0x7E is its final byte.
      if (byte >= 0x40 && byte <= 0x7E) break;
      if (byte < 0x20 || byte > 0x3F) {
        // Not a control sequence after all: drop the introducer.
        keys.push_back(Named(KeyType::kUnknown));
        buffer_.erase(0, 2);
        return true;
      }
      ++i;
    }
    // With no final byte yet, Feed waits for more, while Flush drops the whole buffer as one
    // unknown key.
    if (i == buffer_.size()) {
      if (!final) return false;
      keys.push_back(Named(KeyType::kUnknown));
      buffer_.clear();
      return true;
    }
    const std::string params = buffer_.substr(2, i - 2);
    const char last = buffer_[i];
    buffer_.erase(0, i + 1);
    // The paste start marker switches to paste mode and yields no key. An end marker outside a
    // paste is dropped.
    if (params == "200" && last == '~') {
      in_paste_ = true;
      return true;
    }
    if (params == "201" && last == '~') return true;
    keys.push_back(Csi(params, last));
    return true;
  }
  if (kind == 'O') {
    // ESC 'O' with nothing after it is read as Alt+O when flushed.
    if (buffer_.size() < 3) {
      if (!final) return false;
      Key key = Named(KeyType::kRunes);
      key.text = "O";
      key.alt = true;
      keys.push_back(key);
      buffer_.clear();
      return true;
    }
    keys.push_back(Ss3(buffer_[2]));
    buffer_.erase(0, 3);
    return true;
  }
  // Of two escapes, the first is Esc alone, and the second is decoded on the next round.
  if (kind == '\x1b') {
    keys.push_back(Named(KeyType::kEsc));
    buffer_.erase(0, 1);
    return true;
  }
  // Escape before another key is that key with Alt held.
  const std::string saved = buffer_;
  buffer_.erase(0, 1);
  std::vector<Key> one;
  // The key after the escape is decoded on its own, so ESC then 'x' gives alt+x. If that key is
  // still incomplete, the escape is put back so both are retried together.
  if (!DecodeOne(one, final)) {
    buffer_ = saved;
    return false;
  }
  for (Key& key : one) {
    key.alt = true;
    keys.push_back(std::move(key));
  }
  return true;
}

bool KeyDecoder::DecodePaste(std::vector<Key>& keys) {
  const size_t end = buffer_.find(kPasteEnd);
  if (end == std::string::npos) {
    // Keep back what could be the start of the end marker.
    size_t keep = 0;
    // If the buffer ends in the first n bytes of the end marker, those bytes stay for the next
    // Feed, so a marker split across two reads is still found. The rest joins paste_.
    for (size_t n = std::min(buffer_.size(), kPasteEnd.size() - 1); n > 0; --n) {
      if (std::string_view(buffer_).substr(buffer_.size() - n) == kPasteEnd.substr(0, n)) {
        keep = n;
        break;
      }
    }
    paste_ += buffer_.substr(0, buffer_.size() - keep);
    buffer_.erase(0, buffer_.size() - keep);
    // Returning false stops decoding until more bytes come. Flush therefore leaves an open paste
    // open.
    return false;
  }
  paste_ += buffer_.substr(0, end);
  buffer_.erase(0, end + kPasteEnd.size());
  Key key = Named(KeyType::kRunes);
  // The whole paste becomes one text key marked as a paste, with its line ends normalised.
  key.text = NormalisePaste(paste_);
  key.paste = true;
  keys.push_back(std::move(key));
  paste_.clear();
  in_paste_ = false;
  return true;
}

}  // namespace orvo::ui::term
