#include "internal/aws/client.h"

#include <chrono>

#include "internal/aws/encoding.h"
#include "internal/aws/endpoint.h"
#include "internal/aws/service_error.h"
#include "internal/aws/sigv4.h"
#include "internal/log/log.h"

namespace orvo::aws {
namespace {

// A bucket name that can be a host label under TLS (no dots, no upper case).
bool IsHostLabel(const std::string& name) {
  if (name.size() < 3 || name.size() > 63 || name.front() == '-' || name.back() == '-') {
    return false;
  }
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

void Redact(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "[redacted]");
  }
}

}  // namespace

Client::Client(Config config, const Service& service)
    : config_(std::move(config)), service_(service) {}

std::string Client::Describe(std::string_view operation) const {
  return std::string(service_.id) + " " + std::string(operation);
}

HttpRequest Client::Prepare(Request& request) const {
  Endpoint endpoint = ResolveEndpoint(config_, service_);
  HttpRequest http;
  http.method = request.method;
  http.scheme = endpoint.scheme;
  http.host = endpoint.host;
  std::string path = request.path;
  if (request.bucket) {
    if (!endpoint.custom && IsHostLabel(*request.bucket)) {
      http.host = *request.bucket + "." + http.host;
    } else {
      path = "/" + UriEncode(*request.bucket, false) + (path == "/" ? "" : path);
    }
  }
  http.path = endpoint.base_path + path;
  http.query = std::move(request.query);
  http.headers.emplace_back("Host", http.host);
  for (auto& header : request.headers) http.headers.push_back(std::move(header));
  http.body = std::move(request.body);
  http.max_body_bytes = request.max_answer_bytes;
  return http;
}

HttpResponse Client::Call(Request request) const {
  const std::string described = Describe(request.operation);
  Credentials credentials;
  auto started = std::chrono::steady_clock::now();
  HttpResponse response = Step(described, [&] {
    HttpRequest http = Prepare(request);
    if (request.sign) {
      if (!config_.credentials) throw Error("no cloud credentials configured");
      credentials = config_.credentials->Retrieve();
      Sign(http, credentials,
           SigningScope{config_.region, std::string(service_.signing_name),
                        service_.protocol == Protocol::kRestXml},
           std::chrono::system_clock::now());
    }
    return Send(http);
  });
  log::Debug("cloud call", {{"service", service_.id},
                            {"operation", request.operation},
                            {"status", static_cast<int64_t>(response.status)},
                            {"duration", std::chrono::steady_clock::now() - started}});
  if (response.status >= 200 && response.status < 300) return response;

  ErrorDetails details = ParseErrorDetails(service_.protocol, response);
  std::string text = described + ": ";
  if (details.code.empty()) {
    text += "HTTP status " + std::to_string(response.status);
  } else {
    text += details.code;
    if (!details.message.empty()) text += ": " + details.message;
  }
  // Some services quote the canonical request, with the session token, in their message.
  std::vector<std::string> secrets = std::move(request.secrets);
  secrets.push_back(credentials.secret_access_key);
  secrets.push_back(credentials.session_token);
  for (const std::string& secret : secrets) {
    Redact(text, secret);
    Redact(details.message, secret);
  }
  throw ServiceError(text, response.status, std::move(details.code), std::move(details.message));
}

}  // namespace orvo::aws
