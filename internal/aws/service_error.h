// The error a cloud service answered with.
#pragma once

#include <string>

#include "internal/aws/http.h"
#include "internal/aws/service.h"
#include "internal/error.h"

namespace orvo::aws {

// Its text is "<service> <operation>: <code>: <message>" ("SSM GetParameter: ParameterNotFound:
// ..."), with secrets of the call removed.
class ServiceError : public Error {
 public:
  ServiceError(const std::string& text, long status, std::string code, std::string message)
      : Error(text), status_(status), code_(std::move(code)), message_(std::move(message)) {}

  long status() const { return status_; }
  // The service's error code ("AccessDenied"); empty when the answer named none.
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  long status_;
  std::string code_;
  std::string message_;
};

struct ErrorDetails {
  std::string code;
  std::string message;
};

// The code and message of a failed answer, read the way the service's protocol writes them.
ErrorDetails ParseErrorDetails(Protocol protocol, const HttpResponse& response);

}  // namespace orvo::aws
