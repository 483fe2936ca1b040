// The one request path of every cloud call: endpoint, signing, transport and the service's
// errors. The operations of each service are a few lines on top of Client::Call.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/aws/config.h"
#include "internal/aws/http.h"
#include "internal/aws/service.h"

namespace orvo::aws {

// The largest answer an API call takes, JSON or XML. Real ones are far smaller (the service caps
// a task definition and a secret at 64 KiB, a parameter at 8 KiB), and the JSON library holds a
// flat array of empty arrays at about 25 times its text's size.
inline constexpr size_t kMaxAnswerBytes = size_t{2} << 20;

struct Request {
  std::string_view operation;  // "GetParameter"; names the call in errors and the debug log
  std::string method = "POST";
  std::string path = "/";  // percent-encoded, below the endpoint's base path
  std::vector<std::pair<std::string, std::string>> query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // S3 bucket: virtual-hosted ("<bucket>.<host>") on the vendor's host when the name is a plain
  // host label, else and on an overridden endpoint as the first path segment.
  std::optional<std::string> bucket;
  // False for the few calls the vendor takes without a signature.
  bool sign = true;
  // Values besides the credentials that must not reach an error text (an ID token in the body).
  std::vector<std::string> secrets;
  // A longer answer body fails the call ("<service id> <operation>: send request: answer body
  // larger than <n> bytes"), unread past that.
  size_t max_answer_bytes = kMaxAnswerBytes;
};

class Client {
 public:
  Client(Config config, const Service& service);

  const Config& config() const { return config_; }
  const Service& service() const { return service_; }

  // Sends the request and returns a 2xx answer. Throws ServiceError for any other status and
  // orvo::Error when the call cannot be made; both texts start with Describe(operation).
  HttpResponse Call(Request request) const;

  // "<service id> <operation>", the prefix of every error of the call.
  std::string Describe(std::string_view operation) const;

 private:
  HttpRequest Prepare(Request& request) const;

  Config config_;
  Service service_;
};

}  // namespace orvo::aws
