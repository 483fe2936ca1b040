// A cursor over a list of entries of which a window of `height` is shown at a time; the window
// follows the cursor, so the entry under it is always shown.
#pragma once

#include "internal/ui/term/keys.h"

namespace orvo::ui::term {

class ListCursor {
 public:
  // The cursor stays on its entry where it can, and moves to the last one when the list shrank.
  void SetCount(int count);
  // Entries shown at a time; at least 1.
  void SetHeight(int height);
  void Select(int index);

  int index() const { return index_; }
  int count() const { return count_; }
  // The first entry shown, and how many are shown.
  int offset() const { return offset_; }
  int visible() const;

  // Up/Down (also k/j, Ctrl+P/N), Home/End (also g/G), Page Up/Down. True when the key was
  // one of them; `letters` false leaves k, j, g and G alone, for lists beside a text input.
  bool HandleKey(const Key& key, bool letters = true);

 private:
  void Follow();

  int count_ = 0;
  int height_ = 1;
  int index_ = 0;
  int offset_ = 0;
};

}  // namespace orvo::ui::term
