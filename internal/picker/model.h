// The model of one picker run on the toolkit's event loop: a prompt, a search input and a list
// of entries that is refilled as the search text changes. Searches run as commands off the
// loop, so the screen stays live while one is under way; each carries a sequence number and
// the answer of an older search never replaces that of a newer one.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "internal/encoding/quote.h"
#include "internal/picker/item.h"
#include "internal/picker/list.h"
#include "internal/picker/sizing.h"
#include "internal/ui/styles.h"
#include "internal/ui/term/program.h"
#include "internal/ui/term/text_input.h"

namespace orvo::picker {

inline constexpr const char* kInputPrompt = "› ";

// The search input: prompt "› ", focused, no placeholder, no length limit.
ui::term::TextInput NewInput();

template <typename T>
class Model : public ui::term::Model {
 public:
  using Cmd = ui::term::Cmd;
  using Msg = ui::term::Msg;

  // A search's answer, posted back to the loop.
  struct ResultsMsg {
    uint64_t sequence = 0;
    std::vector<Item<T>> items;
  };

  Model(std::string prompt, ItemsFunc<T> fetch, List list, ui::term::TextInput input,
        ui::term::ColorProfile profile)
      : fetch_func_(std::move(fetch)),
        prompt_(std::move(prompt)),
        list_(std::move(list)),
        input_(std::move(input)),
        profile_(profile) {}

  Cmd Init() override { return UpdateItems(""); }

  Cmd Update(const Msg& msg) override {
    if (auto* size = std::any_cast<ui::term::WindowSizeMsg>(&msg)) {
      UpdateListSize(list_, input_, size->width, size->height);
    }
    if (auto* results = std::any_cast<ResultsMsg>(&msg)) {
      ApplyResults(*results);
      return {};
    }
    auto* key = std::any_cast<ui::term::Key>(&msg);
    if (key != nullptr) {
      std::string name = key->Name();
      if (name == "esc" || name == "ctrl+c") {
        aborted_ = true;
        return ui::term::Quit();
      }
      input_.HandleKey(*key);
      list_.HandleKey(*key);
      if (name == "enter") {
        int index = list_.Index();
        if (index >= 0) selected_item_ = items_[static_cast<size_t>(index)];
        return ui::term::Quit();
      }
    }
    if (input_.Value() != prev_filter_) return UpdateItems(input_.Value());
    return {};
  }

  std::string View() const override {
    return ui::PickerTitleStyle.Render(prompt_, profile_) + "\n\n" + input_.View(profile_) +
           "\n\n" + list_.View(profile_);
  }

  const Item<T>& selected_item() const { return selected_item_; }
  bool aborted() const { return aborted_; }
  const std::string& prev_filter() const { return prev_filter_; }
  const List& list() const { return list_; }
  const std::vector<Item<T>>& items() const { return items_; }

 private:
  // Starts a search for `text`; its answer comes back as a ResultsMsg.
  Cmd UpdateItems(const std::string& text) {
    prev_filter_ = text;
    uint64_t sequence = ++requested_;
    return [fetch = fetch_func_, text, sequence]() -> Msg {
      ResultsMsg results{sequence, {}};
      try {
        results.items = fetch(text);
      } catch (const std::exception&) {
        // A search that throws counts as one that found nothing, as a failed one does.
      }
      return results;
    };
  }

  void ApplyResults(const ResultsMsg& results) {
    if (results.sequence <= applied_) return;
    applied_ = results.sequence;
    items_ = results.items;
    bool descriptions = false;
    std::vector<ListEntry> entries;
    entries.reserve(items_.size());
    for (const Item<T>& item : items_) {
      descriptions = descriptions || !item.description.empty();
      // Titles and descriptions come from the platform: a control character in one is shown
      // escaped, and a line end would break the entry's line.
      entries.push_back(
          {encoding::EscapeControls(item.Title(), encoding::LineEnds::kEscaped),
           encoding::EscapeControls(item.Description(), encoding::LineEnds::kEscaped)});
    }
    list_.SetDelegate(ListDelegate(descriptions));
    list_.SetEntries(std::move(entries));
  }

  Item<T> selected_item_;
  bool aborted_ = false;
  ItemsFunc<T> fetch_func_;
  std::string prev_filter_;
  std::string prompt_;
  List list_;
  ui::term::TextInput input_;
  ui::term::ColorProfile profile_;
  std::vector<Item<T>> items_;
  uint64_t requested_ = 0;
  uint64_t applied_ = 0;
};

}  // namespace orvo::picker
