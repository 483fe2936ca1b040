#include "internal/command/project/run_env.h"

#include <algorithm>
#include <cctype>

#include "internal/encoding/json.h"
#include "internal/encoding/quote.h"
#include "internal/error.h"

namespace orvo::command::projectcmd {
namespace {

using nlohmann::json;

std::vector<std::string> SplitAtColons(const std::string& text, size_t max_parts) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() + 1 < max_parts) {
    size_t colon = text.find(':', start);
    if (colon == std::string::npos) break;
    parts.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string Joined(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i > 0 ? ":" : "") + parts[i];
  return out;
}

}  // namespace

std::vector<EnvEntry> EntriesFromList(const std::vector<std::string>& list, EnvSource source) {
  std::vector<EnvEntry> entries;
  for (const std::string& text : list) {
    const size_t eq = text.find('=');
    entries.push_back(eq == std::string::npos
                          ? EnvEntry{text, "", source}
                          : EnvEntry{text.substr(0, eq), text.substr(eq + 1), source});
  }
  return entries;
}

std::vector<EnvEntry> EntriesFromMap(const std::map<std::string, std::string>& map,
                                     EnvSource source) {
  std::vector<EnvEntry> entries;
  for (const auto& [name, value] : map) entries.push_back({name, value, source});
  return entries;
}

std::vector<EnvEntry> BuildEnv(const std::vector<std::vector<EnvEntry>>& sources) {
  std::vector<EnvEntry> merged;
  std::map<std::string, size_t> index;
  for (const auto& source : sources) {
    for (const EnvEntry& entry : source) {
      auto [it, added] = index.emplace(entry.name, merged.size());
      if (added) {
        merged.push_back(entry);
      } else {
        merged[it->second] = entry;
      }
    }
  }
  return merged;
}

SecretReference ParseSecretReference(const std::string& reference) {
  std::vector<std::string> parts = SplitAtColons(reference, 9);
  if (parts.size() < 8) return {reference, "", "", ""};
  SecretReference parsed{Joined(parts, 7), parts[7], "", ""};
  if (parts.size() == 9) {
    const size_t colon = parts[8].find(':');
    parsed.version_stage = parts[8].substr(0, colon);
    if (colon != std::string::npos) parsed.version_id = parts[8].substr(colon + 1);
  }
  // "<arn>:" names no key and no version: the reference itself is the secret's identifier.
  if (parsed.json_key.empty() && parsed.version_stage.empty() && parsed.version_id.empty()) {
    return {reference, "", "", ""};
  }
  return parsed;
}

std::string ResolveSecretValue(const aws::SecretsManager& secrets, const std::string& reference) {
  const SecretReference parsed = ParseSecretReference(reference);
  std::string text = Step("secrets manager get secret value", [&] {
    return secrets.GetSecretValue({parsed.secret_id, parsed.version_stage, parsed.version_id})
        .value_or("");
  });
  if (parsed.json_key.empty()) return text;
  const std::string key = encoding::Quote(parsed.json_key);
  json object = encoding::ParseJson(text);
  // The parser's own message would quote the secret's text.
  if (!object.is_object()) throw Error("parse secret JSON for key " + key + ": not a JSON object");
  for (const auto& [name, value] : object.items()) {
    if (!value.is_string()) {
      throw Error("parse secret JSON for key " + key + ": member " + encoding::Quote(name) +
                  " is not a string");
    }
  }
  auto it = object.find(parsed.json_key);
  if (it == object.end()) throw Error("key " + key + " not found in secret JSON");
  return it->get<std::string>();
}

std::vector<EnvEntry> ResolveEnv(const json& task_definition, const std::string& container,
                                 const aws::SecretsManager& secrets) {
  const json* found = nullptr;
  for (const json& candidate : encoding::JsonMember(task_definition, "containerDefinitions")) {
    if (candidate.is_object() && encoding::JsonString(candidate, "name") == container) {
      found = &candidate;
      break;
    }
  }
  if (found == nullptr) {
    throw Error("container " + encoding::Quote(container) + " not found in task definition");
  }
  std::vector<EnvEntry> entries;
  // The cloud layer checked the members' types.
  for (const json& entry : encoding::JsonMember(*found, "environment")) {
    entries.push_back({encoding::JsonString(entry, "name"), encoding::JsonString(entry, "value"),
                       EnvSource::kContainer});
  }
  for (const json& secret : encoding::JsonMember(*found, "secrets")) {
    const std::string name = encoding::JsonString(secret, "name");
    const std::string reference = encoding::JsonString(secret, "valueFrom");
    std::string value = Step("resolve secret " + encoding::Quote(name) + " (" + reference + ")",
                             [&] { return ResolveSecretValue(secrets, reference); });
    entries.push_back({name, std::move(value), EnvSource::kSecret});
  }
  return entries;
}

bool MaskedInListing(const EnvEntry& entry) {
  if (entry.source == EnvSource::kSecret) return true;
  if (entry.source != EnvSource::kProcess) return false;
  std::string upper = entry.name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const char* word : {"SECRET", "TOKEN", "PASSWORD", "PASSWD", "KEY", "CREDENTIAL"}) {
    if (upper.find(word) != std::string::npos) return true;
  }
  return false;
}

bool IsToolSecret(const std::string& name) {
  return name == "ORVO_CLIENT_SECRET" || name == "COGNITO_CLIENT_SECRET";
}

}  // namespace orvo::command::projectcmd
