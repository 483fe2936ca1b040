// The model behind Form: which field has focus, the keys that move between the fields of a
// group, the check that keeps an invalid answer from being submitted, and the frame. It is kept
// apart from Form::Run so that all of it can be tested without a terminal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/ui/term/color.h"
#include "internal/ui/term/field.h"
#include "internal/ui/term/program.h"

namespace orvo::ui::term {

// Fields shown together on one screen, answered from top to bottom.
struct Group {
  std::string title;
  std::string description;
  std::vector<std::shared_ptr<Field>> fields;
};

// Enter (or Tab, or a field's own submitting key) submits the field under focus once its check
// passes and moves to the next field, then to the next group; the last field ends the form.
// A refused answer shows its reason under the field, which keeps the focus. Shift+Tab goes back
// within the group; Ctrl+C aborts. Titles and descriptions wrap to the terminal's width; a
// group taller than the terminal scrolls so that the field under focus shows whole (as far as
// it fits), above the help line, which always shows.
class FormModel : public Model {
 public:
  // `groups` and `theme` must outlive the model.
  FormModel(const std::vector<Group>& groups, const FormTheme& theme, ColorProfile profile);

  bool aborted() const { return aborted_; }

  Cmd Init() override;
  Cmd Update(const Msg& msg) override;
  // While it runs: the group under focus. Once answered: one line per field, "title answer".
  // Once aborted: nothing.
  std::string View() const override;

 private:
  Field* Current() const;
  void SkipEmptyGroups();
  Cmd Submit();
  void Back();
  bool LastField() const;
  std::string Help() const;
  void AddWrapped(std::vector<std::string>& lines, const std::string& prefix, const Style& style,
                  const std::string& text, int width) const;
  void AddField(std::vector<std::string>& lines, const Field& field, bool focused) const;
  std::vector<std::string> FitHeight(std::vector<std::string> lines, size_t focus_begin,
                                     size_t focus_end) const;
  std::string Summary() const;

  const std::vector<Group>& groups_;
  Paint paint_;
  size_t group_ = 0;
  size_t field_ = 0;
  std::string error_;
  int width_ = 0;
  int height_ = 0;
  bool aborted_ = false;
  bool done_ = false;
};

}  // namespace orvo::ui::term
