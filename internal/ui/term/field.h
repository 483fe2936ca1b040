// One field of a form: a title, an optional description, a body the user edits, and the check
// that decides whether its answer can be submitted. The form draws the frame around the body.
#pragma once

#include <string>
#include <string_view>

#include "internal/ui/term/keys.h"
#include "internal/ui/term/style.h"

namespace orvo::ui::term {

// The default look of forms.
struct FormTheme {
  Style title = Style().Bold();
  Style description = Style().Faint();
  // The focus bar, the entry under the cursor, chosen marks and answers.
  Style accent = Style().Foreground(Color::Hex("#A78BFA"));
  Style error = Style().Foreground(Color::Hex("#EF4444"));
  Style help = Style().Faint();
  Style active_button = Style().Bold().Reverse();
  Style inactive_button = Style().Faint();
};

// Renders with a form's theme and colour profile; an empty text stays empty.
struct Paint {
  const FormTheme& theme;
  ColorProfile profile;
  std::string operator()(const Style& style, std::string_view text) const;
};

class Field {
 public:
  explicit Field(std::string title, std::string description = "")
      : title_(std::move(title)), description_(std::move(description)) {}
  virtual ~Field() = default;

  const std::string& title() const { return title_; }
  const std::string& description() const { return description_; }

  // Handles a key while the field has focus; true when the key also submits the field.
  virtual bool HandleKey(const Key& key) = 0;
  // The lines of the body, below title and description.
  virtual std::string Body(const Paint& paint, bool focused) const = 0;
  // The answer as the form shows it once it has ended.
  virtual std::string Answer() const = 0;
  // Key hints of the field for the help line.
  virtual std::string Help() const = 0;
  // Why the current answer cannot be submitted; empty when it can.
  virtual std::string Validate() const = 0;
  // The cells of the terminal's width and the lines the body may take.
  virtual void SetSize(int, int) {}
  virtual void SetFocus(bool) {}

 private:
  std::string title_;
  std::string description_;
};

}  // namespace orvo::ui::term
