// The picker's list: entries of one or two lines shown a page at a time, with a cursor and a
// page indicator. Not generic: the model keeps the records beside it.
#pragma once

#include <string>
#include <vector>

#include "internal/ui/term/color.h"
#include "internal/ui/term/keys.h"
#include "internal/ui/term/style.h"

namespace orvo::picker {

// How entries are drawn.
struct Delegate {
  bool show_description = true;
  int height = 2;   // lines per entry
  int spacing = 1;  // blank lines between entries
  ui::term::Style normal_title;
  ui::term::Style selected_title;
  ui::term::Style dimmed_title;
  ui::term::Style normal_description;
  ui::term::Style selected_description;
};

// The entry renderer: bold titles; with descriptions two lines and one blank between entries,
// without them one line and no blank.
Delegate ListDelegate(bool show_descriptions);

// Key names of the list's moves.
struct KeyMap {
  std::vector<std::string> up{"up", "k"};
  std::vector<std::string> down{"down", "j"};
  std::vector<std::string> prev_page{"left", "h", "pgup", "b", "u"};
  std::vector<std::string> next_page{"right", "l", "pgdown", "f", "d"};
  std::vector<std::string> first{"home", "g"};
  std::vector<std::string> last{"end", "G"};
};

struct ListEntry {
  std::string title;
  std::string description;
};

class List {
 public:
  List() : delegate_(ListDelegate(true)) {}

  void SetSize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  void SetDelegate(Delegate delegate);
  const Delegate& delegate() const { return delegate_; }
  // Replaces the entries; the cursor keeps its place, or moves to the last entry when the list
  // got shorter than that, so it always stands on an entry while there is one.
  void SetEntries(std::vector<ListEntry> entries);
  const std::vector<ListEntry>& entries() const { return entries_; }

  // Moves by the key map; true when the key is one of its keys.
  bool HandleKey(const ui::term::Key& key);

  // The entry under the cursor, or -1 when the list is empty.
  int Index() const { return entries_.empty() ? -1 : index_; }
  int PerPage() const;
  int Page() const { return index_ / PerPage(); }
  int TotalPages() const;

  std::string View(ui::term::ColorProfile profile) const;

 private:
  void Clamp();
  std::string EntryView(const ListEntry& entry, bool selected,
                        ui::term::ColorProfile profile) const;

  int width_ = 0;
  int height_ = 0;
  Delegate delegate_;
  KeyMap keys_;
  std::vector<ListEntry> entries_;
  int index_ = 0;
};

}  // namespace orvo::picker
