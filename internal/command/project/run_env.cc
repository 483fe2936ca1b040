/*
 * Turns environment texts and maps into name/value entries and merges them by name, parses ECS
 * secret references, fetches secret values and reads one container's variables and secrets from a
 * task definition. ResolveEnv is the main path: it finds the container by name, checks both of its
 * lists with ReadEntries before any fetch, then resolves each secret through ParseSecretReference
 * and ResolveSecretValue. Every result becomes an EnvEntry tagged with its source. BuildEnv merges
 * these entries, MaskedInListing decides which values a listing hides, and IsToolSecret names the
 * variables left out of the inherited layer.
 */
#include "internal/command/project/run_env.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "internal/encoding/json.h"
#include "internal/encoding/quote.h"
#include "internal/error.h"

namespace orvo::command::projectcmd {
namespace {

using nlohmann::json;

// Splits at no more than max_parts - 1 colons, so the last part keeps any further colons. For
// example, "a:b:c" with max_parts 2 gives "a" and "b:c"; a text with no colon gives one part.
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

// Rejoins the first `count` parts with ":", restoring the colons that SplitAtColons removed.
std::string Joined(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i > 0 ? ":" : "") + parts[i];
  return out;
}

// "name=value" split at its first "=" (none: an empty value).
EnvEntry EntryFromText(const std::string& text, EnvSource source) {
  // For example, "EQ=a=b" gives EQ and "a=b", and "EMPTY" gives EMPTY and "".
  const size_t eq = text.find('=');
  return eq == std::string::npos ? EnvEntry{text, "", source}
                                 : EnvEntry{text.substr(0, eq), text.substr(eq + 1), source};
}

// A member of a container's environment entry or secret: absent or null is empty.
std::optional<std::string> TextMember(const json& entry, const char* key) {
  // nullopt marks only a member that is present, not null and not a string, which callers refuse
  // as malformed.
  const json& member = encoding::JsonMember(entry, key);
  if (member.is_null()) return std::string();
  if (!member.is_string()) return std::nullopt;
  return member.get<std::string>();
}

struct DefinedEntry {
  std::string name;
  std::string value;  // a variable's value or a secret's reference
};

// Says whether a value ends up in the child's environment. A secret's reference does not, so a NUL
// in a reference is not refused here.
enum class Value { kReachesTheChild, kStaysHere };

// The container's `key` list (absent or null: none) as name and `value_key` pairs. Refuses a list
// or an entry of another shape ("<label> <n> is malformed", entries counted from 1), and a NUL
// byte in a name or a value that reaches the child, whose environment could not carry it.
std::vector<DefinedEntry> ReadEntries(const json& container, const char* key, const char* value_key,
                                      Value value_use, const std::string& where,
                                      const std::string& label) {
  const json& list = encoding::JsonMember(container, key);
  // An absent or null list reads as no entries, so a container without secrets needs no "secrets"
  // key.
  if (list.is_null()) return {};
  if (!list.is_array()) throw Error(where + key + " is not a list");
  std::vector<DefinedEntry> entries;
  for (const json& entry : list) {
    auto refusal = [&](const char* why) {
      // entries.size() + 1 is the entry's 1-based position, because any earlier entry that failed
      // would already have thrown.
      return Error(where + label + " " + std::to_string(entries.size() + 1) + why);
    };
    std::optional<std::string> name = TextMember(entry, "name");
    std::optional<std::string> value = TextMember(entry, value_key);
    // Refuses a non-object entry, such as the string "A=1", and a name or value of a non-string
    // type.
    if (!entry.is_object() || !name || !value) throw refusal(" is malformed");
    if (name->find('\0') != std::string::npos ||
        (value_use == Value::kReachesTheChild && value->find('\0') != std::string::npos)) {
      throw refusal(" holds a NUL byte");
    }
    entries.push_back({std::move(*name), std::move(*value)});
  }
  return entries;
}

}  // namespace

std::vector<EnvEntry> EntriesFromList(const std::vector<std::string>& list, EnvSource source) {
  std::vector<EnvEntry> entries;
  for (const std::string& text : list) entries.push_back(EntryFromText(text, source));
  return entries;
}

std::vector<EnvEntry> EntriesFromMap(const std::map<std::string, std::string>& map,
                                     EnvSource source) {
  std::vector<EnvEntry> entries;
  for (const auto& [name, value] : map) entries.push_back({name, value, source});
  return entries;
}

// `index` maps each name to its slot in `merged`. A later source overwrites that slot in place, so
// the order stays that of first appearance. For example, A from the process, the container and
// local ends at its first slot with the local value.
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
  // At most nine parts: seven for the ARN, one for the JSON key, and a last one holding
  // "stage:id". For example, "a:b:c:d:e:f:g:pw:AWSPREVIOUS:" gives key "pw" and a ninth part
  // "AWSPREVIOUS:".
  std::vector<std::string> parts = SplitAtColons(reference, 9);
  // Fewer than eight parts leaves no key field, as with a plain name or a bare ARN, so the whole
  // text is the identifier.
  if (parts.size() < 8) return {reference, "", "", ""};
  SecretReference parsed{Joined(parts, 7), parts[7], "", ""};
  if (parts.size() == 9) {
    const size_t colon = parts[8].find(':');
    parsed.version_stage = parts[8].substr(0, colon);
    // The ninth part is split at its first colon. "AWSPREVIOUS:" gives stage AWSPREVIOUS and an
    // empty id; ":v-1" gives an empty stage and id "v-1".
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
  // With no key, the secret's whole text is the value.
  if (parsed.json_key.empty()) return text;
  const std::string key = encoding::Quote(parsed.json_key);
  json object = encoding::ParseJson(text);
  // The parser's own message would quote the secret's text.
  if (!object.is_object()) throw Error("parse secret JSON for key " + key + ": not a JSON object");
  // Every member must be a string, not only the requested one. For example, a secret holding a
  // numeric "port" is refused even when the key is "password".
  for (const auto& [name, value] : object.items()) {
    if (!value.is_string()) {
      throw Error("parse secret JSON for key " + key + ": member " + encoding::Quote(name) +
                  " is not a string");
    }
  }
  auto it = object.find(parsed.json_key);
  if (it == object.end()) throw Error("key " + key + " not found in secret JSON");
  // This get cannot fail on type, because the loop above checked every member.
  return it->get<std::string>();
}

std::vector<EnvEntry> ResolveEnv(const json& task_definition, const std::string& container,
                                 const aws::SecretsManager& secrets) {
  const json* found = nullptr;
  // The first object whose "name" matches wins; entries that are not objects are skipped.
  for (const json& candidate : encoding::JsonMember(task_definition, "containerDefinitions")) {
    if (candidate.is_object() && encoding::JsonString(candidate, "name") == container) {
      found = &candidate;
      break;
    }
  }
  if (found == nullptr) {
    throw Error("container " + encoding::Quote(container) + " not found in task definition");
  }
  // Every entry is checked before any secret is fetched.
  const std::string where = "container " + encoding::Quote(container) + ": ";
  const std::vector<DefinedEntry> variables = ReadEntries(
      *found, "environment", "value", Value::kReachesTheChild, where, "environment entry");
  const std::vector<DefinedEntry> secret_entries =
      ReadEntries(*found, "secrets", "valueFrom", Value::kStaysHere, where, "secret");
  // Each entry is the text name=value, which the merge splits at its first "=".
  std::vector<EnvEntry> entries;
  for (const DefinedEntry& variable : variables) {
    entries.push_back(EntryFromText(variable.name + "=" + variable.value, EnvSource::kContainer));
  }
  for (const DefinedEntry& secret : secret_entries) {
    const std::string& reference = secret.value;
    std::string value =
        Step("resolve secret " + encoding::Quote(secret.name) + " (" + reference + ")", [&] {
          std::string resolved = ResolveSecretValue(secrets, reference);
          // A NUL byte can only be checked after the fetch, since the value is not known before.
          if (resolved.find('\0') != std::string::npos) {
            throw Error("the value holds a NUL byte");
          }
          return resolved;
        });
    entries.push_back(EntryFromText(secret.name + "=" + value, EnvSource::kSecret));
  }
  return entries;
}

// Container and local values are never masked; a secret's value always is; an inherited value is
// masked by its name.
bool MaskedInListing(const EnvEntry& entry) {
  if (entry.source == EnvSource::kSecret) return true;
  if (entry.source != EnvSource::kProcess) return false;
  std::string upper = entry.name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // A case-insensitive substring match. For example, "aws_secret_access_key" becomes
  // AWS_SECRET_ACCESS_KEY, which contains SECRET.
  for (const char* word : {"SECRET", "TOKEN", "PASSWORD", "PASSWD", "KEY", "CREDENTIAL"}) {
    if (upper.find(word) != std::string::npos) return true;
  }
  return false;
}

bool IsToolSecret(const std::string& name) {
  // Exact names only, so a similar name such as ORVO_CLIENT_ID is passed on.
  return name == "ORVO_CLIENT_SECRET" || name == "COGNITO_CLIENT_SECRET";
}

}  // namespace orvo::command::projectcmd
