// orvo run in a real terminal: a tmux pane running the binary of this build with a clean
// environment, the way OrvoTest::Orvo runs it, for tests that answer its prompts with keys. The
// pane prints "exit=<status>" once orvo ended and stays open for reading.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "testing/process/run.h"
#include "testing/termdemo/tmux.h"

namespace orvo::testing_support {

// Starts `args` (words for the shell, quoted by the caller where needed) with `env`, HOME set to
// `home` and TERM to a colour terminal, in a pane of 100 by 30.
std::unique_ptr<orvo::testing::Tmux> StartOrvoPane(const std::string& args, const Env& env,
                                                   const std::filesystem::path& home);

}  // namespace orvo::testing_support
