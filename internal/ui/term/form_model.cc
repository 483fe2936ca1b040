/*
 * Drives a form as a model for Program: Init runs first, then Update on each message, with View to
 * draw. group_ and field_ point at the focused field. Submit and Back move them, and Submit moves
 * only once Validate passes, while error_ holds its message until the next key. done_ and aborted_
 * end the form, after which View shows the summary or nothing. Otherwise View lays out the current
 * group with a bar before the focused field and cuts the lines to the terminal height around that
 * field.
 */
#include "internal/ui/term/form_model.h"

#include <algorithm>

#include "internal/ui/term/width.h"

namespace orvo::ui::term {
namespace {

// Lines the form itself takes around a field's body: title, description, error, blank, help.
constexpr int kFrameLines = 6;
// The focus bar before each line of a field.
constexpr int kBarWidth = 2;

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

FormModel::FormModel(const std::vector<Group>& groups, const FormTheme& theme, ColorProfile profile)
    : groups_(groups), paint_{theme, profile} {}

// Skips leading empty groups and focuses the first field; a form with no fields quits at once.
Cmd FormModel::Init() {
  SkipEmptyGroups();
  if (Current() != nullptr) Current()->SetFocus(true);
  return done_ ? Quit() : Cmd();
}

Cmd FormModel::Update(const Msg& msg) {
  if (const auto* size = std::any_cast<WindowSizeMsg>(&msg)) {
    width_ = size->width;
    height_ = size->height;
    for (const Group& group : groups_) {
      for (const auto& field : group.fields) {
        // Each body gets the height minus the frame, at least 1, so a height of 20 gives 14.
        field->SetSize(size->width, std::max(size->height - kFrameLines, 1));
      }
    }
    return {};
  }
  const auto* key = std::any_cast<Key>(&msg);
  // Keys are ignored once the form has ended, while size messages still apply.
  if (key == nullptr || done_ || aborted_) return {};
  const std::string name = key->Name();
  if (name == "ctrl+c") {
    aborted_ = true;
    return Quit();
  }
  if (name == "enter" || name == "tab") return Submit();
  if (name == "shift+tab") {
    Back();
    return {};
  }
  // Any other key clears a shown error before the field handles it. A key that the field reports
  // as submitting goes through the same validation as enter.
  error_.clear();
  return Current()->HandleKey(*key) ? Submit() : Cmd();
}

std::string FormModel::View() const {
  if (aborted_) return "";
  if (done_) return Summary();
  const Group& group = groups_[group_];
  std::vector<std::string> lines;
  AddWrapped(lines, "", paint_.theme.title, group.title, width_);
  AddWrapped(lines, "", paint_.theme.description, group.description, width_);
  // A blank line follows the group heading only when there is one.
  if (!lines.empty()) lines.emplace_back();
  size_t focus_begin = 0;
  size_t focus_end = 0;
  for (size_t i = 0; i < group.fields.size(); ++i) {
    if (i > 0) lines.emplace_back();
    // Records the focused field's lines as the half-open range that FitHeight keeps in view.
    if (i == field_) focus_begin = lines.size();
    AddField(lines, *group.fields[i], i == field_);
    if (i == field_) focus_end = lines.size();
  }
  lines.emplace_back();
  lines.push_back(paint_(paint_.theme.help, Help()));
  return JoinLines(FitHeight(std::move(lines), focus_begin, focus_end));
}

Field* FormModel::Current() const {
  if (group_ >= groups_.size()) return nullptr;
  return groups_[group_].fields[field_].get();
}

void FormModel::SkipEmptyGroups() {
  while (group_ < groups_.size() && groups_[group_].fields.empty()) ++group_;
  done_ = group_ >= groups_.size();
}

Cmd FormModel::Submit() {
  error_ = Current()->Validate();
  if (!error_.empty()) return {};
  Current()->SetFocus(false);
  // Past a group's last field, focus moves to the first field of the next non-empty group.
  if (++field_ >= groups_[group_].fields.size()) {
    field_ = 0;
    ++group_;
    SkipEmptyGroups();
    // Once the form is done, Current() is null, so the form quits before focusing.
    if (done_) return Quit();
  }
  Current()->SetFocus(true);
  return {};
}

void FormModel::Back() {
  // Back stays within the current group.
  if (field_ == 0) return;
  error_.clear();
  Current()->SetFocus(false);
  --field_;
  Current()->SetFocus(true);
}

bool FormModel::LastField() const {
  // Empty later groups do not count, so "enter submit" shows on the last field that exists.
  if (field_ + 1 < groups_[group_].fields.size()) return false;
  for (size_t g = group_ + 1; g < groups_.size(); ++g) {
    if (!groups_[g].fields.empty()) return false;
  }
  return true;
}

std::string FormModel::Help() const {
  std::string help = Current()->Help();
  if (!help.empty()) help += " • ";
  help += LastField() ? "enter submit" : "enter next";
  if (field_ > 0) help += " • shift+tab back";
  return help + " • ctrl+c abort";
}

void FormModel::AddWrapped(std::vector<std::string>& lines, const std::string& prefix,
                           const Style& style, const std::string& text, int width) const {
  if (text.empty()) return;
  for (const std::string& line : WrapWords(text, width)) {
    lines.push_back(prefix + paint_(style, line));
  }
}

void FormModel::AddField(std::vector<std::string>& lines, const Field& field, bool focused) const {
  const std::string bar = focused ? paint_(paint_.theme.accent, "┃ ") : "  ";
  const int width = width_ > kBarWidth ? width_ - kBarWidth : 0;
  AddWrapped(lines, bar, paint_.theme.title, field.title(), width);
  AddWrapped(lines, bar, paint_.theme.description, field.description(), width);
  for (const std::string& line : SplitLines(field.Body(paint_, focused))) {
    lines.push_back(bar + line);
  }
  if (focused && !error_.empty()) {
    lines.push_back(bar + paint_(paint_.theme.error, "× " + error_));
  }
}

std::vector<std::string> FormModel::FitHeight(std::vector<std::string> lines, size_t focus_begin,
                                              size_t focus_end) const {
  // Before any size message height_ is 0, and nothing is cut.
  const size_t height = static_cast<size_t>(std::max(height_, 0));
  if (height == 0 || lines.size() <= height) return lines;
  // The help line stays; above it, a window of the other lines that holds the focused field,
  // from its first line when it is taller than the window.
  const size_t window = height - 1;
  size_t offset = 0;
  if (focus_end > window) offset = std::min(focus_begin, focus_end - window);
  std::vector<std::string> shown(lines.begin() + static_cast<long>(offset),
                                 lines.begin() + static_cast<long>(offset + window));
  shown.push_back(lines.back());
  return shown;
}

// One line per field, across all groups in order.
std::string FormModel::Summary() const {
  std::string out;
  for (const Group& group : groups_) {
    for (const auto& field : group.fields) {
      if (!out.empty()) out += '\n';
      out += paint_(paint_.theme.title, field->title()) + " " +
             paint_(paint_.theme.accent, field->Answer());
    }
  }
  return out;
}

}  // namespace orvo::ui::term
