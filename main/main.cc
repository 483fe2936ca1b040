// orvo: the operator's command-line tool of the Stellarch hosting platform.
#include <iostream>
#include <string>
#include <vector>

#include "internal/command/root.h"
#include "internal/command/run_main.h"

int main(int argc, char** argv) {
  // Never destroyed: the process's end reclaims the tree, and each start pays nothing at exit
  // for it.
  static orvo::cli::Command& root = *orvo::command::NewRootCommand().release();
  return orvo::command::RunMain(root, {argv + 1, argv + argc}, std::cout, std::cerr);
}
