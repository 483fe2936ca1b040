/*
 * Keeps the text of a one-line input as runes, with a cursor and a scroll offset that are both
 * counted in runes. Edits go through Insert and Erase, which move the cursor and then call Scroll.
 * Scroll keeps the offset from passing the cursor and keeps the cursor's cell inside the width.
 * HandleKey maps key names to edits or cursor moves and reports a change. View paints the runes
 * from the offset and stops when the width runs out.
 */
#include "internal/ui/term/text_input.h"

#include "internal/ui/term/utf8.h"
#include "internal/ui/term/width.h"

namespace orvo::ui::term {
namespace {

// Only the space counts as a word break. Insert has already turned tabs and line ends into spaces.
bool IsBlank(char32_t rune) { return rune == ' '; }

std::string RuneText(char32_t rune) {
  std::string text;
  AppendRune(text, rune);
  return text;
}

// Empty text skips Render entirely.
std::string Painted(const Style& style, const std::string& text, ColorProfile profile) {
  return text.empty() ? text : style.Render(text, profile);
}

}  // namespace

// Clearing first makes the new value go in at position zero. Insert still drops control runes and
// applies the character limit.
void TextInput::SetValue(std::string_view value) {
  runes_.clear();
  cursor_ = 0;
  offset_ = 0;
  Insert(value);
}

std::string TextInput::Value() const { return FromRunes(runes_); }

void TextInput::SetWidth(int width) {
  width_ = width < 0 ? 0 : width;
  Scroll();
}

size_t TextInput::NextStop(size_t pos) const {
  if (pos >= runes_.size()) return runes_.size();
  ++pos;
  // Combining marks belong to the character before them.
  while (pos < runes_.size() && RuneWidth(runes_[pos]) == 0) ++pos;
  return pos;
}

size_t TextInput::PreviousStop(size_t pos) const {
  if (pos == 0) return 0;
  --pos;
  while (pos > 0 && RuneWidth(runes_[pos]) == 0) --pos;
  return pos;
}

// Skips the blanks before pos, then the word itself. For "one two" from 7 this returns 4.
size_t TextInput::WordLeft(size_t pos) const {
  while (pos > 0 && IsBlank(runes_[pos - 1])) --pos;
  while (pos > 0 && !IsBlank(runes_[pos - 1])) --pos;
  return pos;
}

size_t TextInput::WordRight(size_t pos) const {
  while (pos < runes_.size() && IsBlank(runes_[pos])) ++pos;
  while (pos < runes_.size() && !IsBlank(runes_[pos])) ++pos;
  return pos;
}

// Tabs and line ends become blanks, other C0 and C1 control runes are dropped, and runes past the
// limit are cut. With a limit of 3, a paste of "abcdef" keeps "abc".
void TextInput::Insert(std::string_view text) {
  std::u32string add;
  for (char32_t rune : ToRunes(text)) {
    if (rune == '\n' || rune == '\t') rune = ' ';
    if (rune < 0x20 || (rune >= 0x7F && rune < 0xA0)) continue;
    if (char_limit_ > 0 && runes_.size() + add.size() >= char_limit_) break;
    add += rune;
  }
  runes_.insert(cursor_, add);
  cursor_ += add.size();
  Scroll();
}

void TextInput::Erase(size_t from, size_t to) {
  if (from >= to) return;
  runes_.erase(from, to - from);
  cursor_ = from;
  Scroll();
}

// Example: width 4, "abcdefgh", cursor at 8. From offset 0 the span is 9 cells, so the offset
// steps forward to 5. There "fgh" plus the cursor cell takes exactly 4 cells.
void TextInput::Scroll() {
  if (offset_ > cursor_) offset_ = cursor_;
  if (width_ <= 0) {
    offset_ = 0;
    return;
  }
  // The cursor's cell must fit: the text from the offset up to and under the cursor.
  auto span = [&] {
    int cells = 0;
    for (size_t i = offset_; i < cursor_; ++i) cells += RuneWidth(runes_[i]);
    return cells + 1;
  };
  while (offset_ < cursor_ && span() > width_) offset_ = NextStop(offset_);
}

// Snapshots the text and cursor, so a handled key that moves nothing (such as Left at position 0)
// returns false.
bool TextInput::HandleKey(const Key& key) {
  if (!focused_) return false;
  const std::u32string before = runes_;
  const size_t cursor_before = cursor_;
  const std::string name = key.Name();
  // Alt with text is left to named shortcuts such as alt+b, unless the text comes from a paste.
  if (key.type == KeyType::kRunes && (!key.alt || key.paste)) {
    Insert(key.text);
  } else if (name == "backspace" || name == "ctrl+h") {
    Erase(PreviousStop(cursor_), cursor_);
  } else if (name == "alt+backspace" || name == "ctrl+w") {
    Erase(WordLeft(cursor_), cursor_);
  } else if (name == "delete" || name == "ctrl+d") {
    Erase(cursor_, NextStop(cursor_));
  } else if (name == "ctrl+u") {
    Erase(0, cursor_);
  } else if (name == "ctrl+k") {
    // Ctrl+K cuts to the end without Erase, so the cursor stays where it is.
    runes_.erase(cursor_);
  } else if (name == "left" || name == "ctrl+b") {
    cursor_ = PreviousStop(cursor_);
  } else if (name == "right" || name == "ctrl+f") {
    cursor_ = NextStop(cursor_);
  } else if (name == "alt+left" || name == "ctrl+left" || name == "alt+b") {
    cursor_ = WordLeft(cursor_);
  } else if (name == "alt+right" || name == "ctrl+right" || name == "alt+f") {
    cursor_ = WordRight(cursor_);
  } else if (name == "home" || name == "ctrl+a") {
    cursor_ = 0;
  } else if (name == "end" || name == "ctrl+e") {
    cursor_ = runes_.size();
  } else {
    return false;
  }
  Scroll();
  return runes_ != before || cursor_ != cursor_before;
}

// With an empty value, the placeholder's first rune takes the cursor style when focused and the
// rest takes the placeholder style.
std::string TextInput::View(ColorProfile profile) const {
  std::string out = Painted(prompt_style, prompt_, profile);
  if (runes_.empty() && !placeholder_.empty()) {
    std::u32string shown = ToRunes(placeholder_);
    if (focused_) {
      out += cursor_style.Render(RuneText(shown[0]), profile);
      shown.erase(0, 1);
    }
    return out + Painted(placeholder_style, FromRunes(shown), profile);
  }
  // A budget of -1 means no limit. Each stop covers a base rune and its marks. Drawing ends at the
  // first stop that does not fit, so a wide character is never split.
  int budget = width_ > 0 ? width_ : -1;
  std::string before_cursor, under_cursor, after_cursor;
  for (size_t i = offset_; i < runes_.size(); i = NextStop(i)) {
    const size_t end = NextStop(i);
    int cells = 0;
    for (size_t j = i; j < end; ++j) cells += RuneWidth(runes_[j]);
    if (budget >= 0 && cells > budget) break;
    if (budget >= 0) budget -= cells;
    const std::string text = FromRunes(std::u32string_view(runes_).substr(i, end - i));
    if (i < cursor_) {
      before_cursor += text;
    } else if (i == cursor_ && focused_) {
      under_cursor = text;
    } else {
      after_cursor += text;
    }
  }
  out += Painted(text_style, before_cursor, profile);
  if (focused_) {
    out += cursor_style.Render(under_cursor.empty() ? " " : under_cursor, profile);
  }
  return out + Painted(text_style, after_cursor, profile);
}

}  // namespace orvo::ui::term
