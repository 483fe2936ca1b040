// orvo's real command tree plus two hidden commands that show what the shell set up: the
// registry's value of a key, and one Debug record. The shell's end-to-end tests run it where
// no product command shows these yet.
#include <iostream>

#include "internal/command/root.h"
#include "internal/command/run_main.h"
#include "internal/log/log.h"
#include "internal/registry.h"

int main(int argc, char** argv) {
  static std::unique_ptr<orvo::cli::Command> root = orvo::command::NewRootCommand();
  auto registry_probe = std::make_unique<orvo::cli::Command>("__registry-probe key", "");
  registry_probe->SetHidden().SetArgs(orvo::cli::ExactArgs(1)).SetRun([](orvo::cli::Context& c) {
    c.out << orvo::Registry::Global().GetString(c.args[0]) << "\n";
  });
  root->AddCommand(std::move(registry_probe));
  auto log_probe = std::make_unique<orvo::cli::Command>("__log-probe", "");
  log_probe->SetHidden().SetRun([](orvo::cli::Context&) {
    orvo::log::Debug("probe", {{"key", "a value"}});
  });
  root->AddCommand(std::move(log_probe));
  return orvo::command::RunMain(*root, {argv + 1, argv + argc}, std::cout, std::cerr);
}
