// The environment of a service run locally: the tool's own, the container's (its secrets
// resolved) and the project file's local entries, the stronger laid over the weaker.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "internal/aws/secrets_manager.h"

namespace orvo::command::projectcmd {

enum class EnvSource { kProcess, kContainer, kSecret, kLocal };

struct EnvEntry {
  std::string name;
  std::string value;
  EnvSource source = EnvSource::kProcess;
};

// "name=value" texts, split at the first "=" (none: an empty value).
std::vector<EnvEntry> EntriesFromList(const std::vector<std::string>& list, EnvSource source);
std::vector<EnvEntry> EntriesFromMap(const std::map<std::string, std::string>& map,
                                     EnvSource source);

// One entry per distinct name, in order of first appearance, each with the value and source of
// the last source that sets it; `sources` are in order of increasing strength.
std::vector<EnvEntry> BuildEnv(const std::vector<std::vector<EnvEntry>>& sources);

// Where a secret's value is: the secret, and optionally a JSON key, version stage or version id
// of the task-definition form "<seven ARN parts>:<key>:<stage>:<version id>".
struct SecretReference {
  std::string secret_id;
  std::string json_key;
  std::string version_stage;
  std::string version_id;
};
SecretReference ParseSecretReference(const std::string& reference);

// The value the reference names. Throws "secrets manager get secret value: %w", "parse secret
// JSON for key %q: %w" and "key %q not found in secret JSON"; no text holds the value.
std::string ResolveSecretValue(const aws::SecretsManager& secrets, const std::string& reference);

// The container's environment entries, then its secrets resolved, in the definition's order,
// each read as the text name=value split at its first "=" (an absent or null name or value is
// empty). Only the selected container is read; before any secret is fetched, it throws for an
// environment or secrets list of another shape ("container %q: environment entry 3 is
// malformed", "container %q: secret 3 is malformed", "container %q: secrets is not a list") and
// for a name or a variable's value holding a NUL byte ("... entry 3 holds a NUL byte"). Throws
// "container %q not found in task definition" and "resolve secret %q (%s): %w", the cause "the
// value holds a NUL byte" for a resolved value that the child's environment could not carry.
std::vector<EnvEntry> ResolveEnv(const nlohmann::json& task_definition,
                                 const std::string& container, const aws::SecretsManager& secrets);

// Whether a verbose listing must hide the entry's value: it came from a secret, or it was
// inherited under a name that looks secret (SECRET, TOKEN, PASSWORD, PASSWD, KEY, CREDENTIAL in
// any case).
bool MaskedInListing(const EnvEntry& entry);

// The tool's own sign-in secrets, which a child never receives.
bool IsToolSecret(const std::string& name);

}  // namespace orvo::command::projectcmd
