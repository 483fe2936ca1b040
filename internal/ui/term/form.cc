#include "internal/ui/term/form.h"

#include <algorithm>

#include "internal/ui/term/color.h"
#include "internal/ui/term/errors.h"
#include "internal/ui/term/program.h"

namespace orvo::ui::term {
namespace {

// Lines the form itself takes around a field's body: title, description, error, blank, help.
constexpr int kFrameLines = 6;

class FormModel : public Model {
 public:
  FormModel(const std::vector<Group>& groups, const FormTheme& theme, ColorProfile profile)
      : groups_(groups), paint_{theme, profile} {}

  bool aborted() const { return aborted_; }

  Cmd Init() override {
    SkipEmptyGroups();
    if (Current() != nullptr) Current()->SetFocus(true);
    return done_ ? Quit() : Cmd();
  }

  Cmd Update(const Msg& msg) override {
    if (const auto* size = std::any_cast<WindowSizeMsg>(&msg)) {
      for (const Group& group : groups_) {
        for (const auto& field : group.fields) {
          field->SetSize(size->width, std::max(size->height - kFrameLines, 1));
        }
      }
      return {};
    }
    const auto* key = std::any_cast<Key>(&msg);
    if (key == nullptr || done_) return {};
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
    error_.clear();
    return Current()->HandleKey(*key) ? Submit() : Cmd();
  }

  std::string View() const override {
    if (aborted_) return "";
    if (done_) return Summary();
    const Group& group = groups_[group_];
    std::vector<std::string> lines;
    if (!group.title.empty()) lines.push_back(paint_(paint_.theme.title, group.title));
    if (!group.description.empty()) {
      lines.push_back(paint_(paint_.theme.description, group.description));
    }
    if (!lines.empty()) lines.emplace_back();
    for (size_t i = 0; i < group.fields.size(); ++i) {
      if (i > 0) lines.emplace_back();
      AddField(lines, *group.fields[i], i == field_);
    }
    lines.emplace_back();
    lines.push_back(paint_(paint_.theme.help, Help()));
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += '\n';
      out += lines[i];
    }
    return out;
  }

 private:
  Field* Current() const {
    if (group_ >= groups_.size()) return nullptr;
    return groups_[group_].fields[field_].get();
  }

  void SkipEmptyGroups() {
    while (group_ < groups_.size() && groups_[group_].fields.empty()) ++group_;
    done_ = group_ >= groups_.size();
  }

  Cmd Submit() {
    error_ = Current()->Validate();
    if (!error_.empty()) return {};
    Current()->SetFocus(false);
    if (++field_ >= groups_[group_].fields.size()) {
      field_ = 0;
      ++group_;
      SkipEmptyGroups();
      if (done_) return Quit();
    }
    Current()->SetFocus(true);
    return {};
  }

  void Back() {
    if (field_ == 0) return;
    error_.clear();
    Current()->SetFocus(false);
    --field_;
    Current()->SetFocus(true);
  }

  bool LastField() const {
    if (field_ + 1 < groups_[group_].fields.size()) return false;
    for (size_t g = group_ + 1; g < groups_.size(); ++g) {
      if (!groups_[g].fields.empty()) return false;
    }
    return true;
  }

  std::string Help() const {
    std::string help = Current()->Help();
    if (!help.empty()) help += " • ";
    help += LastField() ? "enter submit" : "enter next";
    if (field_ > 0) help += " • shift+tab back";
    return help + " • ctrl+c abort";
  }

  void AddField(std::vector<std::string>& lines, const Field& field, bool focused) const {
    const std::string bar = focused ? paint_(paint_.theme.accent, "┃ ") : "  ";
    lines.push_back(bar + paint_(paint_.theme.title, field.title()));
    if (!field.description().empty()) {
      lines.push_back(bar + paint_(paint_.theme.description, field.description()));
    }
    for (const std::string& line : SplitLines(field.Body(paint_, focused))) {
      lines.push_back(bar + line);
    }
    if (focused && !error_.empty())
      lines.push_back(bar + paint_(paint_.theme.error, "× " + error_));
  }

  std::string Summary() const {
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

  const std::vector<Group>& groups_;
  Paint paint_;
  size_t group_ = 0;
  size_t field_ = 0;
  std::string error_;
  bool aborted_ = false;
  bool done_ = false;
};

}  // namespace

Form::Form(std::vector<Group> groups) : groups_(std::move(groups)) {}

Form::Form(std::shared_ptr<Field> field) : groups_({Group{"", "", {std::move(field)}}}) {}

void Form::Run(const FormOptions& options) {
  FormModel model(groups_, options.theme, DetectViewProfile(options.output_fd));
  Program program(ProgramOptions{.input_fd = options.input_fd,
                                 .output_fd = options.output_fd,
                                 .alt_screen = false,
                                 .keep_view = true});
  program.Run(model);
  if (model.aborted()) throw UserAborted();
}

}  // namespace orvo::ui::term
