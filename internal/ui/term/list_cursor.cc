/*
 * Keeps a selected index and a scroll offset consistent for a list shown through a window of
 * height_ rows. Every setter, and each key HandleKey takes, ends in Follow, which clamps the index
 * and moves the window just enough to show it.
 */
#include "internal/ui/term/list_cursor.h"

#include <algorithm>

namespace orvo::ui::term {

void ListCursor::SetCount(int count) {
  count_ = std::max(count, 0);
  Follow();
}

void ListCursor::SetHeight(int height) {
  height_ = std::max(height, 1);
  Follow();
}

void ListCursor::Select(int index) {
  index_ = index;
  Follow();
}

// Fewer than height_ when the list is shorter: 3 entries at height 10 show 3.
int ListCursor::visible() const { return std::min(height_, count_ - offset_); }

// Count 20, height 10, offset 0, index 15: offset becomes 15 - 10 + 1 = 6, showing 6 to 15. The
// last clamp keeps the window inside the list after it shrank; an empty list leaves both at 0.
void ListCursor::Follow() {
  index_ = std::clamp(index_, 0, std::max(count_ - 1, 0));
  if (index_ < offset_) offset_ = index_;
  if (index_ >= offset_ + height_) offset_ = index_ - height_ + 1;
  offset_ = std::clamp(offset_, 0, std::max(count_ - height_, 0));
}

bool ListCursor::HandleKey(const Key& key, bool letters) {
  const std::string name = key.Name();
  auto is = [&](const char* named, const char* letter) {
    return name == named || (letters && name == letter);
  };
  if (is("up", "k") || name == "ctrl+p") {
    Select(index_ - 1);
  } else if (is("down", "j") || name == "ctrl+n") {
    Select(index_ + 1);
  } else if (is("home", "g")) {
    Select(0);
  } else if (is("end", "G")) {
    Select(count_ - 1);
  } else if (name == "pgup") {
    Select(index_ - height_);
  } else if (name == "pgdown") {
    Select(index_ + height_);
  } else {
    return false;
  }
  return true;
}

}  // namespace orvo::ui::term
