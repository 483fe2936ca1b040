// Recording stand-ins, on PATH, for the programs the project commands run: each records its
// arguments, working directory, environment and standard input, and exits as the test chose.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "testing/process/files.h"

namespace orvo::testing_support {

class StandIns {
 public:
  // A directory with one stand-in per name; removed when this goes.
  explicit StandIns(const std::vector<std::string>& programs);

  // The directory to put first on PATH.
  std::string bin() const { return dir_.path().string(); }
  // The program's next runs exit with `status`.
  void SetStatus(const std::string& program, int status) const;
  // The program's next runs print `text` on standard output.
  void SetOutput(const std::string& program, const std::string& text) const;
  // The program's next runs write each {descriptor, text} piece in turn, one write each, after
  // the text of SetOutput.
  void SetPieces(const std::string& program,
                 const std::vector<std::pair<int, std::string>>& pieces) const;
  // The program's next runs wait for SIGINT or SIGTERM, then exit with 130.
  void WaitForSignal(const std::string& program) const;
  // The signal name that ended a waiting run ("SIGINT"), empty before.
  std::string Signal(const std::string& program) const;
  // Whether a waiting run has started.
  bool Started(const std::string& program) const;

  // Every run so far, in order: {"program", "argv", "cwd", "env", "environ", "stdin"}, "env" a
  // table of names, "environ" the list of "name=value" entries as the program received them.
  std::vector<nlohmann::json> Calls() const;
  std::vector<nlohmann::json> Calls(const std::string& program) const;

 private:
  ScratchDir dir_;
};

}  // namespace orvo::testing_support
