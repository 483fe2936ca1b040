// The interactive prompts the commands share. Each is a form of one field, drawn on standard
// error and answered on standard input, with no time limit; each builds its form anew and keeps
// nothing. A prompt that cannot use the terminal fails at once with an error, never waits.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::ui {

inline constexpr std::string_view kInputCannotBeEmpty = "input cannot be empty";

// A yes-or-no question answered "Yes!" or "No.", starting at `default_answer`. Any failure of the
// form, Ctrl+C included, counts as no; it never fails.
bool Confirm(const std::string& title, bool default_answer);

// One of `options` (the label is the value), starting at `default_value` (else at the first).
// An empty answer is refused with "input cannot be empty" and the form stays open. Throws
// term::UserAborted ("user aborted") on Ctrl+C and orvo::Error when the form cannot run.
std::string Select(const std::string& title, const std::vector<std::string>& options,
                   const std::string& default_value);

// The options the user ticked, in option order; the options in `preselected` start ticked.
// Ticking none is allowed. Throws as Select does.
std::vector<std::string> MultiSelect(const std::string& title,
                                     const std::vector<std::string>& options,
                                     const std::vector<std::string>& preselected);

// What a prompt reads of one text flag of a command.
struct TextFlag {
  // The value given on the command line, or the flag's default when it was not given.
  std::string value;
  bool given = false;
};

// Reads the command's text flag `name`; throws orvo::Error (the parser's lookup error) when the
// command has no text flag of that name.
using FlagLookup = std::function<TextFlag(const std::string& name)>;

// The flag's value when it was given and is not empty, without asking (also off a terminal).
// Otherwise asks with a one-line input under `title`, prefilled with `default_value` (never the
// flag's own default), refusing an empty answer with "input cannot be empty". Throws the
// lookup's error without asking, or the form's error.
std::string InputFlag(const FlagLookup& flags, const std::string& name, const std::string& title,
                      const std::string& default_value);

// On a terminal (standard input): the flag's value when given and not empty, else Select with
// `title`, `options` and nothing chosen in advance. Off a terminal: the value read (given or
// default) when not empty, else fails with "flag <name> is required" without any form. A flag
// that cannot be read counts as empty and not given.
std::string SelectOneFlag(const FlagLookup& flags, const std::string& name,
                          const std::vector<std::string>& options, const std::string& title);

}  // namespace orvo::ui
