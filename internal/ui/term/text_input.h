// A one-line text input: the text with a cursor, the usual editing keys, horizontal scrolling
// within its display width, an optional prompt and a placeholder shown while it is empty.
#pragma once

#include <string>
#include <string_view>

#include "internal/ui/term/keys.h"
#include "internal/ui/term/style.h"

namespace orvo::ui::term {

class TextInput {
 public:
  Style prompt_style;
  Style text_style;
  Style placeholder_style = Style().Faint();
  Style cursor_style = Style().Reverse();

  void SetValue(std::string_view value);
  std::string Value() const;
  void SetPrompt(std::string prompt) { prompt_ = std::move(prompt); }
  void SetPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
  // Cells for the text, the prompt not counted; 0 for no limit.
  void SetWidth(int width);
  // Characters the text may hold; 0 for no limit.
  void SetCharLimit(size_t limit) { char_limit_ = limit; }
  void Focus() { focused_ = true; }
  void Blur() { focused_ = false; }
  bool focused() const { return focused_; }
  // The cursor's position, in characters from the start.
  size_t cursor() const { return cursor_; }

  // Applies an editing key when focused: text (and pastes, with line breaks and tabs as
  // blanks), Backspace, Delete, Left, Right, Home, End, Ctrl+A/E/B/F/D/H/K/U/W, Alt+B/F and
  // Alt or Ctrl with Left/Right for words. True when the text or the cursor changed.
  bool HandleKey(const Key& key);

  // The prompt and the visible part of the text; when focused, the character under the cursor
  // (a blank at the end) is drawn in the cursor style.
  std::string View(ColorProfile profile) const;

 private:
  size_t NextStop(size_t pos) const;
  size_t PreviousStop(size_t pos) const;
  size_t WordLeft(size_t pos) const;
  size_t WordRight(size_t pos) const;
  void Insert(std::string_view text);
  void Erase(size_t from, size_t to);
  void Scroll();

  std::u32string runes_;
  size_t cursor_ = 0;
  size_t offset_ = 0;
  std::string prompt_;
  std::string placeholder_;
  int width_ = 0;
  size_t char_limit_ = 0;
  bool focused_ = false;
};

}  // namespace orvo::ui::term
