#include "testing/e2e/orvo_pane.h"

namespace orvo::testing_support {

std::unique_ptr<orvo::testing::Tmux> StartOrvoPane(const std::string& args, const Env& env,
                                                   const std::filesystem::path& home) {
  using orvo::testing::ShellQuote;
  std::string command = "env -i";
  for (const auto& [key, value] : env) {
    if (value && key != "HOME") command += " " + ShellQuote(key + "=" + *value);
  }
  command += " HOME=" + ShellQuote(home.string()) + " TERM=xterm-256color " + ORVO_BINARY + " " +
             args + "; echo exit=$?; exec sleep 3600";
  return std::make_unique<orvo::testing::Tmux>(command, 100, 30);
}

}  // namespace orvo::testing_support
