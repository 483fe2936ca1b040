/*
 * Drives a terminal form model from tests. Key bytes are decoded into keys and handed to the
 * model's Update, and the model's View is split into lines for the checks. The driver stops
 * feeding keys once a command from the model yields a quit message.
 */
#include "testing/formdriver/form_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>

#include "internal/ui/term/keys.h"
#include "internal/ui/term/style.h"

namespace orvo::testing_support {

using ui::term::Cmd;
using ui::term::Group;
using ui::term::Key;
using ui::term::Size;

namespace {

// Flush hands over what the decoder still holds after Feed, so keys at the end of bytes are not
// left pending.
std::vector<Key> KeysOf(std::string_view bytes) {
  ui::term::KeyDecoder decoder;
  std::vector<Key> keys = decoder.Feed(bytes);
  for (Key& key : decoder.Flush()) keys.push_back(std::move(key));
  return keys;
}

// Runs the command to see its message; a null command never counts as a quit.
bool Quits(const Cmd& cmd) {
  if (!cmd) return false;
  const ui::term::Msg msg = cmd();
  return std::any_cast<ui::term::QuitMsg>(&msg) != nullptr;
}

}  // namespace

FormDriver::FormDriver(const std::vector<Group>& groups, Size size)
    : model_(groups, theme_, ui::term::ColorProfile::kNone) {
  // The command from Init may already quit.
  quit_ = Quits(model_.Init());
  // The size is sent before any key, so the first view is laid out at that size.
  model_.Update(ui::term::WindowSizeMsg{size.width, size.height});
}

void FormDriver::Type(std::string_view bytes) {
  for (const Key& key : KeysOf(bytes)) {
    // After a quit, the remaining keys are dropped.
    if (!quit_) quit_ = Quits(model_.Update(key));
  }
}

std::vector<std::string> FormDriver::Lines() const { return ui::term::SplitLines(model_.View()); }

void ExpectFrame(const FormDriver& driver, const std::vector<std::string>& shows,
                 const std::vector<std::string>& hides, const std::string& context) {
  const std::vector<std::string> lines = driver.Lines();
  for (const std::string& text : shows) {
    // A failure prints the whole view for context.
    EXPECT_TRUE(Shows(lines, text)) << context << ": no " << text << "\n" << driver.model().View();
  }
  for (const std::string& text : hides) {
    EXPECT_FALSE(Shows(lines, text)) << context << ": " << text << "\n" << driver.model().View();
  }
}

bool Shows(const std::vector<std::string>& lines, std::string_view text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Scans from the top, so when lines repeat the first match wins.
int LineStarting(const std::vector<std::string>& lines, std::string_view prefix) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(prefix)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace orvo::testing_support
