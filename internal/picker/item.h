// The entries of a picker and the search that finds them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvo::picker {

// One list entry over a record of type T. An entry with an empty value is no choice.
template <typename T>
struct Item {
  std::string value;
  std::string title;
  std::string description;
  T data{};

  // The title, or the value when there is no title.
  const std::string& Title() const { return title.empty() ? value : title; }
  const std::string& Description() const { return description; }
  std::string FilterValue() const { return title.empty() ? value : title + " " + value; }
};

// Searches for a text and returns the entries in display order. May block; reports no error
// (a failed search gives an empty list). Runs on background threads, possibly several at once
// while the user types, so whatever it keeps must be safe to share.
template <typename T>
using ItemsFunc = std::function<std::vector<Item<T>>(const std::string& text)>;

}  // namespace orvo::picker
