/*
 * Logs docker into ECR and runs a goreleaser nightly build. EcrLogin loads the "global_resources"
 * profile and fetches an authorization token. It decodes the token as base64 "user:password" and
 * pipes the password to "docker login" on stdin. RunGoreleaser calls EcrLogin first, then runs
 * goreleaser in `dir` and returns the version from dist/metadata.json. Both pass `stop` to the
 * processes they start.
 */
#include "internal/command/project/release_build.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "internal/aws/config.h"
#include "internal/aws/ecr.h"
#include "internal/encoding/base64.h"
#include "internal/encoding/json.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/process/process.h"
#include "internal/read_file.h"

namespace orvo::command::projectcmd {
namespace {

// Caps the metadata read at 16 << 20 = 16777216 bytes.
constexpr size_t kMaxMetadataBytes = 16 << 20;

// `text` with every occurrence of `secret` masked, for output that may echo it.
std::string Redact(std::string text, const std::string& secret) {
  // An empty secret would match at every position, so the text is returned unchanged.
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    // With secret "pw", the text "x pw y" becomes "x ******** y".
    text.replace(at, secret.size(), "********");
  }
  return text;
}

}  // namespace

void EcrLogin(std::ostream& out, std::stop_token stop) {
  aws::Config config = Step("load AWS config", [] {
    return aws::LoadDefaultConfig({.profile = std::string("global_resources")});
  });
  std::vector<aws::AuthorizationData> entries =
      Step("get ECR auth token", [&] { return aws::Ecr(config).GetAuthorizationToken(); });
  // Only the first entry is used for both the token and the endpoint.
  if (entries.empty()) throw Error("no authorization data returned from ECR");
  std::optional<std::string> decoded = encoding::Base64Decode(entries[0].authorization_token);
  if (!decoded) throw Error("decode auth token: illegal base64 data");
  // Splits at the first colon, so "AWS:ab:c" gives the user "AWS" and the password "ab:c".
  const size_t colon = decoded->find(':');
  if (colon == std::string::npos) throw Error("unexpected auth token format");
  const std::string user = decoded->substr(0, colon);
  const std::string password = decoded->substr(colon + 1);

  const std::string& endpoint = entries[0].proxy_endpoint;
  output::InfoStep(out, "Logging into ECR (" + endpoint + ")...");
  out.flush();
  // The password travels on stdin and never appears in argv. Stderr is merged into the captured
  // output so a failure message can include it.
  process::Command login{
      .argv = {"docker", "login", "--username", user, "--password-stdin", endpoint},
      .in = process::Input::kBuffer,
      .input = password,
      .out = process::Output::kCapture,
      .err = process::Output::kWithOut};
  process::Result result;
  try {
    result = process::Run(login, stop);
  } catch (const std::exception& e) {
    // Failures from Run itself, as opposed to a failing exit status, are wrapped with the original
    // exception kept as the cause.
    throw Error(std::string("docker login failed: : ") + e.what(), std::current_exception());
  }
  if (!result.Succeeded()) {
    // Docker's output may echo the password, so it is masked before entering the error.
    throw Error("docker login failed: " + Redact(result.out, password) + ": " + result.Status());
  }
}

std::string RunGoreleaser(std::ostream& out, const std::filesystem::path& dir,
                          std::stop_token stop) {
  output::SuccessStep(out, "Building project with goreleaser...");
  output::InfoStep(out, "Authenticating with ECR...");
  Step("ECR login", [&] { EcrLogin(out, stop); });
  output::InfoStep(out, "Running goreleaser...");
  out.flush();
  // Assigned field by field: g++ 12 warns falsely about the map inside a designated `env`.
  process::Command release;
  release.argv = {"goreleaser", "release", "--clean", "--nightly"};
  // DISABLE_RELEASE=true is set only in goreleaser's environment.
  release.env.changes["DISABLE_RELEASE"] = "true";
  release.cwd = dir;
  release.in = process::Input::kNull;
  process::Run(release, stop).Check();

  const std::filesystem::path metadata = dir / "dist" / "metadata.json";
  std::string text = Step("failed to read goreleaser metadata",
                          [&] { return ReadWholeFile(metadata, kMaxMetadataBytes); });
  nlohmann::json parsed = encoding::ParseJson(text);
  if (!parsed.is_object()) {
    throw Error("failed to parse goreleaser metadata: not a JSON object");
  }
  auto version = parsed.find("version");
  // A missing or null version is treated as empty; any other non-string type is a parse error.
  if (version != parsed.end() && !version->is_string() && !version->is_null()) {
    throw Error("failed to parse goreleaser metadata: version is not a string");
  }
  std::string built =
      version != parsed.end() && version->is_string() ? version->get<std::string>() : std::string();
  // A metadata file of {"version": ""} ends here, as does one with no version key.
  if (built.empty()) throw Error("no version found in " + metadata.string());
  output::SuccessStep(out, "Build successful, built tag: " + built);
  return built;
}

}  // namespace orvo::command::projectcmd
