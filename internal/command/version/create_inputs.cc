/*
 * Turns the raw inputs of version creation into checked values: a JSON dependency list becomes
 * proto dependencies, the files file is read whole, and a pull-request reference is matched
 * against a pattern. ToProtoDependencies parses the text once, converts every entry through
 * ToDependency, and only then runs CheckComplete over the results, so a type error anywhere in the
 * list is reported before any missing field.
 */
#include "internal/command/version/create_inputs.h"

#include <re2/re2.h>

#include <nlohmann/json.hpp>

#include "internal/ascii.h"
#include "internal/encoding/json.h"
#include "internal/error.h"
#include "internal/read_file.h"

namespace orvo::command::versioncmd {
namespace {

using Json = nlohmann::ordered_json;

// A files list is text of one line per file; far past this it is no such list.
constexpr size_t kMaxFilesFileBytes = size_t{64} << 20;

// One entry; a key met twice in any letter case takes its last value, JSON null keeps the text
// empty.
cp::Dependency ToDependency(const Json& entry, size_t pos) {
  cp::Dependency dependency;
  if (entry.is_null()) return dependency;
  if (!entry.is_object()) {
    throw Error("cannot read a JSON " + std::string(entry.type_name()) +
                " as the dependency at pos " + std::to_string(pos));
  }
  // Maps each accepted key to its setter, so one loop serves all three keys.
  struct Field {
    const char* key;
    void (cp::Dependency::*set)(const std::string&);
  };
  static const Field kFields[] = {{"name", &cp::Dependency::set_name},
                                  {"version", &cp::Dependency::set_version},
                                  {"reference", &cp::Dependency::set_reference}};
  for (const auto& [key, value] : entry.items()) {
    for (const Field& field : kFields) {
      // A null value skips the setter and leaves an earlier value or empty text; a key matching no
      // field is ignored.
      if (!AsciiEqualsIgnoringCase(key, field.key) || value.is_null()) continue;
      if (!value.is_string()) {
        throw Error("cannot read a JSON " + std::string(value.type_name()) + " as the " +
                    field.key + " of the dependency at pos " + std::to_string(pos));
      }
      (dependency.*field.set)(value.get<std::string>());
    }
  }
  return dependency;
}

void CheckComplete(const cp::Dependency& dependency, size_t pos) {
  // Fields are tested in the order name, version, reference, so only the first missing one is
  // named; empty text counts as missing, e.g. {"name": ""} reports name.
  const char* missing = dependency.name().empty()        ? "name"
                        : dependency.version().empty()   ? "version"
                        : dependency.reference().empty() ? "reference"
                                                         : nullptr;
  if (missing != nullptr) {
    throw Error("incomplete dependency at pos " + std::to_string(pos) + ". missing " + missing);
  }
}

}  // namespace

std::vector<cp::Dependency> ToProtoDependencies(const std::string& text) {
  std::string problem;
  const Json document = encoding::ParseJson<Json>(text, &problem);
  // A discarded document marks a failed parse; problem then holds the decoder's reason.
  if (document.is_discarded()) throw Error(problem);
  std::vector<cp::Dependency> dependencies;
  // A top-level null yields no dependencies, the same as [].
  if (document.is_null()) return dependencies;
  if (!document.is_array()) {
    throw Error("cannot read a JSON " + std::string(document.type_name()) +
                " as the list of dependencies");
  }
  for (const Json& entry : document) {
    // The size before the push is the entry's index in the array, used in error texts.
    dependencies.push_back(ToDependency(entry, dependencies.size()));
  }
  for (size_t pos = 0; pos < dependencies.size(); ++pos) CheckComplete(dependencies[pos], pos);
  return dependencies;
}

std::string ParseFilesFile(const std::string& path) {
  // Files above kMaxFilesFileBytes (64 MiB) are refused by the reader.
  return ReadWholeFile(path, kMaxFilesFileBytes);
}

bool IsGithubPrRef(const std::string& reference) {
  // FullMatch must cover the whole text; exactly one slash is allowed, and the number starts with
  // 1-9, so "#0" and "#012" fail.
  static const re2::RE2 kPattern("[A-Za-z0-9._-]+/[A-Za-z0-9._-]+#[1-9][0-9]*");
  return re2::RE2::FullMatch(reference, kPattern);
}

}  // namespace orvo::command::versioncmd
