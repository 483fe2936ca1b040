// The build step that `build` and `deploy` share: the container tool's registry sign-in and the
// release builder, whose metadata names the version it built.
#pragma once

#include <filesystem>
#include <ostream>
#include <stop_token>
#include <string>

namespace orvo::command::projectcmd {

// Signs "docker" in to the account's container registry with the token of the cloud profile
// "global_resources"; the password goes on the child's standard input only. Status lines to
// `out`. Throws "load AWS config: %w", "get ECR auth token: %w", "no authorization data
// returned from ECR", "decode auth token: %w", "unexpected auth token format" and
// "docker login failed: %s: %w".
void EcrLogin(std::ostream& out, std::stop_token stop);

// EcrLogin, then "goreleaser release --clean --nightly" in `dir` with DISABLE_RELEASE=true;
// returns the version of dist/metadata.json, unchanged. Throws "ECR login: %w", the builder's
// failure unchanged, "failed to read goreleaser metadata: %w", "failed to parse goreleaser
// metadata: %w" and "no version found in %s".
std::string RunGoreleaser(std::ostream& out, const std::filesystem::path& dir,
                          std::stop_token stop);

}  // namespace orvo::command::projectcmd
