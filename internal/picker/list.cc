/*
 * Draws and moves the picker's list. ListDelegate picks a one-line or two-line entry layout, and
 * List holds the entries, a cursor index and a size that its owner sets. PerPage works out how
 * many entries fit from the height and the delegate, and Page, TotalPages, HandleKey and View are
 * all built on it, so the paging numbers depend on SetSize and SetDelegate having run. SetEntries
 * clamps the cursor into range. View draws the current page with a two-cell gutter and, when there
 * is more than one page, a page indicator.
 */
#include "internal/picker/list.h"

#include <algorithm>

#include "internal/ui/term/screen.h"
#include "internal/ui/term/width.h"

namespace orvo::picker {
namespace {

using ui::term::Color;
using ui::term::Style;

// The accent colour used for the selected entry's title, description and gutter bar.
constexpr Color kHighlight = Color::Hex("#AD58B4");
constexpr Color kDim = Color::Hex("#777777");

bool Matches(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The text cut to `width` cells, with an ellipsis where it was cut.
std::string Fit(const std::string& text, int width) {
  // A width of zero or less leaves the text whole, so a list that was never sized never cuts its
  // titles.
  if (width <= 0 || ui::term::TextWidth(text) <= width) return text;
  // One cell is kept for the ellipsis. For example, width 6 and "abcdefghij" give five letters
  // plus "…".
  return ui::term::Truncate(text, width - 1) + "…";
}

}  // namespace

Delegate ListDelegate(bool show_descriptions) {
  Delegate d;
  d.show_description = show_descriptions;
  // These two numbers drive PerPage, so turning descriptions on or off changes how many entries
  // fit on a page.
  d.height = show_descriptions ? 2 : 1;
  d.spacing = show_descriptions ? 1 : 0;
  d.normal_title = Style().Bold();
  d.selected_title = Style().Foreground(kHighlight).Bold();
  d.dimmed_title = Style().Foreground(kDim).Bold();
  d.normal_description = Style().Foreground(kDim);
  d.selected_description = Style().Foreground(kHighlight);
  return d;
}

void List::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void List::SetDelegate(Delegate delegate) { delegate_ = std::move(delegate); }

void List::SetEntries(std::vector<ListEntry> entries) {
  entries_ = std::move(entries);
  Clamp();
}

void List::Clamp() {
  int count = static_cast<int>(entries_.size());
  // The upper bound never drops below 0, so an empty list keeps index 0 while Index() reports -1.
  index_ = std::clamp(index_, 0, std::max(0, count - 1));
}

int List::PerPage() const {
  // One line stays for the page indicator.
  int lines = height_ - 1;
  // Adding spacing to the numerator counts the last entry without a blank after it. For example,
  // 19 lines with two-line entries and one blank give (19 + 1) / 3 = 6. The result is at least 1
  // even when no entry fits.
  return std::max(1, (lines + delegate_.spacing) / (delegate_.height + delegate_.spacing));
}

int List::TotalPages() const {
  int count = static_cast<int>(entries_.size());
  // Ceiling division, with a minimum of 1, so an empty list still has one page. For example, 10
  // entries at 3 per page give 4 pages.
  return std::max(1, (count + PerPage() - 1) / PerPage());
}

bool List::HandleKey(const ui::term::Key& key) {
  std::string name = key.Name();
  int per_page = PerPage();
  int last = static_cast<int>(entries_.size()) - 1;
  if (Matches(keys_.up, name)) {
    index_ = std::max(0, index_ - 1);
  } else if (Matches(keys_.down, name)) {
    index_ = std::max(0, std::min(last, index_ + 1));
  } else if (Matches(keys_.prev_page, name)) {
    // This keeps the same row on the previous page. Because the page is above zero, the index is
    // at least per_page and cannot go negative.
    if (Page() > 0) index_ -= per_page;
  } else if (Matches(keys_.next_page, name)) {
    // On the last page this does nothing. Otherwise it stops at the last entry: at 3 per page with
    // 10 entries, index 7 moves to 9.
    if (Page() < TotalPages() - 1) index_ = std::min(last, index_ + per_page);
  } else if (Matches(keys_.first, name)) {
    index_ = 0;
  } else if (Matches(keys_.last, name)) {
    index_ = std::max(0, last);
  } else {
    return false;
  }
  return true;
}

std::string List::EntryView(const ListEntry& entry, bool selected,
                            ui::term::ColorProfile profile) const {
  const Style& title = selected ? delegate_.selected_title : delegate_.normal_title;
  const Style& description =
      selected ? delegate_.selected_description : delegate_.normal_description;
  // Both gutters are two cells wide: a highlighted bar plus a space, or two spaces.
  std::string gutter = selected ? Style().Foreground(kHighlight).Render("│", profile) + " " : "  ";
  // When the width is 2 or less, room is zero or negative and Fit leaves the text uncut.
  int room = width_ - 2;
  std::string out = gutter + title.Render(Fit(entry.title, room), profile);
  if (delegate_.show_description) {
    out += "\n" + gutter + description.Render(Fit(entry.description, room), profile);
  }
  return out;
}

std::string List::View(ui::term::ColorProfile profile) const {
  std::string out;
  if (entries_.empty()) return out + Style().Foreground(kDim).Render("No items.", profile);
  int per_page = PerPage();
  int first = Page() * per_page;
  int end = std::min(static_cast<int>(entries_.size()), first + per_page);
  // The first newline ends the previous entry, and each further newline is one blank line of
  // spacing.
  std::string gap(static_cast<size_t>(delegate_.spacing) + 1, '\n');
  for (int i = first; i < end; ++i) {
    if (i > first) out += gap;
    out += EntryView(entries_[static_cast<size_t>(i)], i == index_, profile);
  }
  int pages = TotalPages();
  if (pages > 1) {
    std::string dots;
    // When the dots cannot fit inside the two-cell margin, the page is shown as "page/pages"
    // instead. For example, width 4 with 5 pages gives "1/5".
    if (pages > width_ - 2) {
      dots = std::to_string(Page() + 1) + "/" + std::to_string(pages);
    } else {
      for (int p = 0; p < pages; ++p) dots += p == Page() ? "•" : "○";
    }
    out += "\n" + dots;
  }
  return out;
}

}  // namespace orvo::picker
