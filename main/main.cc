// orvo: the operator's command-line tool of the Stellarch hosting platform.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "internal/command/root.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    static std::unique_ptr<orvo::cli::Command> root = orvo::command::NewRootCommand();
    orvo::command::Execute(*root, args, std::cout, std::cerr);
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "Error: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
