#include "internal/aws/sigv4.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <vector>

#include "internal/ascii.h"
#include "internal/aws/encoding.h"
#include "internal/encoding/hex.h"
#include "internal/encoding/sha256.h"

namespace orvo::aws {
namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";

// Trims the value and folds every run of blanks into one blank.
std::string TrimAll(std::string_view value) {
  std::string out;
  bool blank = false;
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Header name in lower case to its values joined by ",", sorted by name.
std::map<std::string, std::string> CanonicalHeaderMap(const HttpRequest& request) {
  std::map<std::string, std::string> headers;
  for (const auto& [name, value] : request.headers) {
    std::string& entry = headers[AsciiLower(name)];
    if (!entry.empty()) entry += ',';
    entry += TrimAll(value);
  }
  return headers;
}

std::string SignedHeaderList(const std::map<std::string, std::string>& headers) {
  std::string out;
  for (const auto& [name, value] : headers) {
    if (!out.empty()) out += ';';
    out += name;
  }
  return out;
}

std::string CanonicalQuery(const HttpRequest& request) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [name, value] : request.query) {
    pairs.emplace_back(UriEncode(name, false), UriEncode(value, false));
  }
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += name + "=" + value;
  }
  return out;
}

}  // namespace

std::string AmzDate(std::chrono::system_clock::time_point time) {
  std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

std::string CanonicalRequest(const HttpRequest& request, const SigningScope& scope,
                             std::string_view payload_hash) {
  std::string path = request.path.empty() ? "/" : request.path;
  if (!scope.single_encoded_path) path = UriEncode(path, true);
  auto headers = CanonicalHeaderMap(request);
  std::string out = request.method + "\n" + path + "\n" + CanonicalQuery(request) + "\n";
  for (const auto& [name, value] : headers) out += name + ":" + value + "\n";
  out += "\n" + SignedHeaderList(headers) + "\n";
  out += payload_hash;
  return out;
}

std::string StringToSign(std::string_view amz_date, const SigningScope& scope,
                         std::string_view canonical_request) {
  std::string date(amz_date.substr(0, 8));
  return std::string(kAlgorithm) + "\n" + std::string(amz_date) + "\n" + date + "/" + scope.region +
         "/" + scope.service + "/aws4_request\n" + encoding::Sha256Hex(canonical_request);
}

std::string SigningKey(std::string_view secret_access_key, std::string_view date,
                       const SigningScope& scope) {
  std::string key = HmacSha256("AWS4" + std::string(secret_access_key), date);
  key = HmacSha256(key, scope.region);
  key = HmacSha256(key, scope.service);
  return HmacSha256(key, "aws4_request");
}

void Sign(HttpRequest& request, const Credentials& credentials, const SigningScope& scope,
          std::chrono::system_clock::time_point time) {
  std::string amz_date = AmzDate(time);
  std::string payload_hash = encoding::Sha256Hex(request.body);
  request.headers.emplace_back("X-Amz-Date", amz_date);
  if (!credentials.session_token.empty()) {
    request.headers.emplace_back("X-Amz-Security-Token", credentials.session_token);
  }
  if (scope.single_encoded_path) request.headers.emplace_back("X-Amz-Content-SHA256", payload_hash);

  std::string canonical = CanonicalRequest(request, scope, payload_hash);
  std::string string_to_sign = StringToSign(amz_date, scope, canonical);
  std::string key = SigningKey(credentials.secret_access_key, amz_date.substr(0, 8), scope);
  std::string signature = encoding::HexEncode(HmacSha256(key, string_to_sign));
  std::string signed_headers = SignedHeaderList(CanonicalHeaderMap(request));
  request.headers.emplace_back(
      "Authorization", std::string(kAlgorithm) + " Credential=" + credentials.access_key_id + "/" +
                           amz_date.substr(0, 8) + "/" + scope.region + "/" + scope.service +
                           "/aws4_request, " + "SignedHeaders=" + signed_headers +
                           ", Signature=" + signature);
}

}  // namespace orvo::aws
