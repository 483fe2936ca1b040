#include "internal/command/version/changelog.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "internal/error.h"
#include "internal/read_file.h"

namespace orvo::command::versioncmd {
namespace {

namespace fs = std::filesystem;

// Changelog entries are short texts; far past this a file is no changelog entry.
constexpr size_t kMaxChangelogFileBytes = size_t{64} << 20;

struct Entry {
  std::string name;
  bool directory;
};

// The entries of `dir` sorted by name, symbolic links taken as they are (not followed).
std::vector<Entry> ListDirectory(const std::string& dir) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  std::vector<Entry> entries;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code type_error;
    entries.push_back({it->path().filename().string(),
                       it->is_directory(type_error) && !it->is_symlink(type_error)});
  }
  if (error) throw ErrnoError("open " + dir, error.value());
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

bool IsMarkdownName(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot != std::string::npos && name.compare(dot, std::string::npos, ".md") == 0;
}

std::vector<cp::ChangelogItem> ReadChangelog(const std::string& dir, std::ostream& out) {
  // Only a missing entry is told here (not a path through a file, which the library also calls
  // not found); the listing reports every other trouble.
  std::error_code status_error;
  fs::file_status status = fs::status(dir, status_error);
  if (status.type() == fs::file_type::not_found && status_error.value() == ENOENT) {
    throw Error("directory " + dir + " does not exist");
  }
  out << "Listing changelog files...\n";
  std::vector<cp::ChangelogItem> items;
  for (const Entry& entry : ListDirectory(dir)) {
    if (entry.directory || !IsMarkdownName(entry.name)) continue;
    cp::ChangelogItem item;
    item.set_id(entry.name);
    item.set_content(Step("could not read file " + entry.name, [&] {
      return ReadWholeFile(fs::path(dir) / entry.name, kMaxChangelogFileBytes);
    }));
    items.push_back(std::move(item));
    out << "- " << entry.name << "\n";
  }
  return items;
}

}  // namespace orvo::command::versioncmd
