/*
 * Produces a shell completion script for bash, zsh or fish. Each template calls the program with
 * the hidden __complete word and the words typed so far, and every PROG placeholder is replaced
 * with the program name.
 */
#include "internal/cli/completion_scripts.h"

namespace orvo::cli {
namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Searching resumes after the inserted text, so a program name that itself contains "PROG" is
  // not replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Only the part of each reply line before its first tab is kept (cut -f1), dropping the
// description.
constexpr const char* kBash = R"(# bash completion for PROG
_PROG_complete() {
  local IFS=$'\n'
  local words=("${COMP_WORDS[@]:1:$COMP_CWORD}")
  COMPREPLY=($("${COMP_WORDS[0]}" __complete "${words[@]}" 2>/dev/null | cut -f1))
}
complete -o default -F _PROG_complete PROG
)";

// Colons in each reply are escaped first, then the tab between word and description becomes the
// colon that _describe splits on.
constexpr const char* kZsh = R"(#compdef PROG
# zsh completion for PROG
_PROG() {
  local -a candidates
  local line
  for line in "${(@f)$("${words[1]}" __complete "${(@)words[2,CURRENT]}" 2>/dev/null)}"; do
    [[ -n "$line" ]] && candidates+=("${line//:/\\:}")
  done
  candidates=("${(@)candidates//$'\t'/:}")
  _describe 'command' candidates
}
compdef _PROG PROG
)";

constexpr const char* kFish = R"(# fish completion for PROG
complete -c PROG -f -a '(PROG __complete (commandline -opc)[2..-1] (commandline -ct) 2>/dev/null)'
)";

}  // namespace

std::string CompletionScript(const std::string& shell, const std::string& program) {
  // Any shell other than "bash" or "zsh" gets the fish script.
  std::string script = shell == "bash" ? kBash : shell == "zsh" ? kZsh : kFish;
  return Replace(script, "PROG", program);
}

}  // namespace orvo::cli
