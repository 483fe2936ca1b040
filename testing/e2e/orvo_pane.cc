#include "testing/e2e/orvo_pane.h"

#include <cstdlib>
#include <sstream>

namespace orvo::testing_support {
namespace {

constexpr const char* kEnded = "END-OF-ORVO";

}  // namespace

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

OrvoPane::OrvoPane(const std::vector<std::string>& args, const Env& env) {
  using testing::ShellQuote;
  // The shell only notes a Ctrl+C (bash would end itself after orvo and close the pane); orvo
  // still gets the default action.
  std::string script = "trap : INT; env -i TERM=\"$TERM\"";
  Env all = env;
  for (const char* name : {"PATH", "TMPDIR"}) {
    if (const char* value = std::getenv(name); value != nullptr && !all.contains(name)) {
      all[name] = value;
    }
  }
  for (const auto& [name, value] : all) {
    if (value) script += " " + ShellQuote(name + "=" + *value);
  }
  // In the foreground process group, so that orvo owns the terminal and gets its Ctrl+C.
  script += " /usr/bin/timeout --foreground 120 " + ShellQuote(ORVO_BINARY);
  for (const std::string& arg : args) script += " " + ShellQuote(arg);
  script += " > " + ShellQuote((dir_ / "stdout").string()) + "; echo \"exit=$?\"; echo " + kEnded +
            "; exec sleep 3600";
  tmux_ = std::make_unique<testing::Tmux>(script, 100, 30);
}

std::optional<int> OrvoPane::Wait() {
  if (!tmux_->WaitFor(kEnded)) return std::nullopt;
  std::string screen = tmux_->Capture();
  size_t at = screen.rfind("exit=");
  if (at == std::string::npos) return std::nullopt;
  return std::atoi(screen.c_str() + at + 5);
}

std::string OrvoPane::Stdout() const { return ReadFile(dir_ / "stdout"); }

}  // namespace orvo::testing_support
