#include "testing/standins/standins.h"

#include <fstream>

namespace orvo::testing_support {

namespace fs = std::filesystem;

StandIns::StandIns(const std::vector<std::string>& programs) {
  for (const std::string& program : programs) {
    const fs::path wrapper = dir_ / program;
    // The wrapper hands the script the directory and the program name before the program's own
    // arguments; "$@" forwards those unchanged, and -B stops python3 writing bytecode files.
    WriteFile(wrapper, "#!/bin/sh\nexec /usr/bin/python3 -B " ORVO_STANDIN_SCRIPT " '" + bin() +
                           "' '" + program + "' \"$@\"\n");
    // Mode 0755 lets a PATH lookup execute the wrapper.
    fs::permissions(wrapper, fs::perms(0755));
  }
}

void StandIns::SetStatus(const std::string& program, int status) const {
  WriteFile(dir_ / (program + ".status"), std::to_string(status) + "\n");
}

void StandIns::SetOutput(const std::string& program, const std::string& text) const {
  WriteFile(dir_ / (program + ".output"), text);
}

void StandIns::SetPieces(const std::string& program,
                         const std::vector<std::pair<int, std::string>>& pieces) const {
  // nlohmann turns each pair into a two-element array, so {{2, "oops"}} is stored as [[2,"oops"]].
  WriteFile(dir_ / (program + ".pieces"), nlohmann::json(pieces).dump());
}

void StandIns::WaitForSignal(const std::string& program) const {
  // The file is empty; its presence alone is the switch.
  WriteFile(dir_ / (program + ".wait"), "");
}

std::string StandIns::Signal(const std::string& program) const {
  std::string text = ReadFile(dir_ / (program + ".signal"));
  // One trailing newline is dropped, so a file holding "SIGINT\n" gives "SIGINT".
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool StandIns::Started(const std::string& program) const {
  return fs::exists(dir_ / (program + ".started"));
}

std::vector<nlohmann::json> StandIns::Calls() const { return ReadJsonLines(dir_ / "calls.jsonl"); }

std::vector<nlohmann::json> StandIns::Calls(const std::string& program) const {
  std::vector<nlohmann::json> calls;
  // Records keep their order; one without a "program" field compares as null and is skipped.
  for (nlohmann::json& call : Calls()) {
    if (call["program"] == program) calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace orvo::testing_support
