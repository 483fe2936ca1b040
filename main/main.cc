// orvo: the operator's command-line tool of the Stellarch hosting platform.
#include <iostream>
#include <string>
#include <vector>

#include "internal/auth/openssl_at_exit.h"
#include "internal/command/root.h"
#include "internal/command/run_main.h"

int main(int argc, char** argv) {
  orvo::auth::KeepOpenSslAtExit();
  static std::unique_ptr<orvo::cli::Command> root = orvo::command::NewRootCommand();
  return orvo::command::RunMain(*root, {argv + 1, argv + argc}, std::cout, std::cerr);
}
