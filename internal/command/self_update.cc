/*
 * Updates the running executable in place from a released build in object storage. SelfUpdate
 * hashes the current executable, gets cloud credentials and reads only the published SHA-256 of
 * the build for this system and architecture, stopping when the two match. Otherwise it downloads
 * the object, checks its hash against the published one and hands it to ReplaceExecutable, which
 * writes, re-reads and swaps the file. Both checksums are Base64 of the SHA-256 digest, so they
 * compare as strings.
 */
#include "internal/command/self_update.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "internal/atomic_file.h"
#include "internal/aws/s3.h"
#include "internal/encoding/base64.h"
#include "internal/encoding/hex.h"
#include "internal/encoding/quote.h"
#include "internal/encoding/sha256.h"
#include "internal/error.h"
#include "internal/identity/cloud_identity.h"
#include "internal/log/log.h"
#include "internal/unique_fd.h"

namespace orvo::command {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStorageRegion = "eu-central-1";
// Room for any executable of the tool's, which is a few tens of MiB.
constexpr size_t kMaxExecutableBytes = size_t{256} << 20;

#if defined(__linux__)
constexpr const char* kOs = "linux";
#elif defined(__APPLE__)
constexpr const char* kOs = "darwin";
#else
#error "unsupported operating system"
#endif

#if defined(__x86_64__)
constexpr const char* kArch = "amd64";
#elif defined(__aarch64__)
constexpr const char* kArch = "arm64";
#else
#error "unsupported architecture"
#endif

// Reads the /proc/self/exe link. When the running file has been unlinked, the link's target ends
// in " (deleted)"; that suffix is cut off so the path names the file's place again. Any error
// reading the link gives nothing.
std::optional<fs::path> RunningExecutable() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  std::string text = path.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return fs::path(text);
}

// Same form as the published checksum: Base64 of the 32-byte digest, 44 characters.
std::string Checksum(std::string_view content) {
  return encoding::Base64Encode(encoding::Sha256(content));
}

// Empty when the file cannot be opened; throws when reading an opened file fails. Read in
// pieces: the executable can be large.
std::string FileChecksum(const std::optional<fs::path>& executable) {
  if (!executable) return "";
  UniqueFd fd(::open(executable->c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return "";
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  std::string buffer(1 << 16, '\0');
  int read_errno = 0;
  // A failed digest init skips the loop and is reported below as a sha256 failure. A read
  // interrupted by a signal is retried. End of file or a read error ends the loop, and the error's
  // errno is kept for the throw.
  while (ok) {
    ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_errno = errno;
    if (n <= 0) break;
    ok = EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) == 1;
  }
  if (read_errno != 0) throw ErrnoError("checksum: read " + executable->string(), read_errno);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
    throw Error("checksum: sha256 of " + executable->string() + " failed");
  }
  return encoding::Base64Encode(std::string_view(reinterpret_cast<char*>(digest), size));
}

// Re-reads the written file. The content already matched the published checksum, which is a
// non-empty Base64 digest, so a file that cannot be opened also fails here.
void CheckWritten(const fs::path& path, const std::string& expected) {
  if (FileChecksum(path) != expected) {
    throw Error("check " + path.string() + ": the written file differs from the download");
  }
}

// The new build is written as ".<name>.new" beside the executable (never through a link planted
// there) and checked; the old build stays as ".<name>.old" (a hard link); one rename puts the new
// build in place, so the executable's name never lacks a file.
void ReplaceExecutable(const fs::path& executable, std::string_view content,
                       const std::string& checksum) {
  const std::string name = executable.filename().string();
  const fs::path old_path = executable.parent_path() / ("." + name + ".old");
  AtomicFile file(executable, {.mode = 0755, .temporary_name = "." + name + ".new"});
  file.Write(content);
  file.Sync();
  // Checked before the old build is touched: a mismatch throws while the executable is unchanged.
  CheckWritten(file.temporary_path(), checksum);
  // A backup from an earlier update is removed first, because link fails when its target name
  // exists.
  if (::unlink(old_path.c_str()) != 0 && errno != ENOENT) {
    throw ErrnoError("remove " + old_path.string());
  }
  // Any failure up to this point throws before Commit, leaving the executable as it was.
  if (::link(executable.c_str(), old_path.c_str()) != 0) {
    throw ErrnoError("link " + old_path.string());
  }
  file.Commit();
}

// Shows both digests in hex: the published Base64 decoded, or, when it does not decode, the text
// itself quoted so its unprintable bytes do not reach the terminal raw.
std::string WrongChecksum(const std::string& published, std::string_view content) {
  std::optional<std::string> expected = encoding::Base64Decode(published);
  std::string expected_text =
      expected ? encoding::HexEncode(*expected)
               : "(not valid Base64: " + encoding::QuoteUnprintable(published) + ")";
  return "Updated file has wrong checksum. Expected: " + expected_text +
         ", got: " + encoding::HexEncode(encoding::Sha256(content));
}

}  // namespace

// For a Linux x86-64 build this gives "orvo_builds/latest/orvo_linux_amd64".
std::string StorageKey() { return std::string("orvo_builds/latest/orvo_") + kOs + "_" + kArch; }

void SelfUpdate(const Config& settings, std::ostream& out, std::ostream& err,
                const SelfUpdateOptions& options) {
  // The path lookup is called twice: once for the current checksum and again just before the swap.
  auto executable_path = options.executable ? options.executable : RunningExecutable;
  log::Debug("calculating current binary checksum");
  // An executable that cannot be opened gives an empty checksum rather than an error, so the steps
  // below still run.
  std::string current = FileChecksum(executable_path());

  std::shared_ptr<const aws::Config> shared = Step("retrieving aws config", [&] {
    return options.aws_config ? options.aws_config(err)
                              : identity::ProcessIdentity().GetAwsConfig({}, err);
  });
  std::string key = StorageKey();
  log::Debug("building storage key", {{"key", key}});
  // A copy: other callers of the shared configuration keep its region.
  aws::Config config = *shared;
  config.region = kStorageRegion;
  aws::S3 s3(std::move(config));
  std::string bucket = settings.Setting("release-bucket");

  // Only the checksum attribute is requested, so an unchanged build is detected without
  // downloading it.
  const aws::ObjectAttributes attributes =
      Step("s3 getobjattr", [&] { return s3.GetObjectAttributes(bucket, key, {"Checksum"}); });
  if (!attributes.checksum || !attributes.checksum->sha256) {
    throw Error("missing checksum of latest version. aborted");
  }
  const std::string& latest = *attributes.checksum->sha256;
  log::Debug("checksum comparison", {{"current", current}, {"latest", latest}});
  if (current == latest) {
    out << "Already up to date\n";
    return;
  }
  out << "Update available, downloading latest version\n";
  out.flush();

  const std::string content =
      Step("download update", [&] { return s3.GetObject(bucket, key, kMaxExecutableBytes); });
  log::Debug("applying update");
  Step("apply update", [&] {
    // The content is verified before the executable is looked up, so a bad download never reaches
    // the file system.
    if (Checksum(content) != latest) throw Error(WrongChecksum(latest, content));
    std::optional<fs::path> executable = executable_path();
    if (!executable) throw Error("cannot find the running executable");
    ReplaceExecutable(*executable, content, latest);
  });
  out << "Update installed successfully\n";
}

std::unique_ptr<cli::Command> NewSelfUpdateCommand(SelfUpdateOptions options) {
  auto command = std::make_unique<cli::Command>("self-update", "Update to the latest version");
  command->SetArgs(cli::NoArgs()).SetRun([options = std::move(options)](cli::Context& ctx) {
    SelfUpdate(*ConfigFrom(ctx.values), ctx.out, ctx.err, options);
  });
  return command;
}

}  // namespace orvo::command
