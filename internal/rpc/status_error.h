// The error of a failed gRPC call, and the names of the status codes.
#pragma once

#include <grpcpp/support/status.h>

#include <optional>
#include <string>
#include <string_view>

#include "internal/error.h"

namespace orvo::rpc {

// A call that ended with a status other than OK. The status passes up unchanged: code, message
// and details stay readable. The text, which the user sees, is
//   "rpc error: code = <CodeText> desc = <status message>"
// such as "rpc error: code = NotFound desc = instance not found", so the code is visible next to
// the platform's own message.
class StatusError : public Error {
 public:
  explicit StatusError(::grpc::Status status);

  ::grpc::StatusCode code() const { return status_.error_code(); }
  std::string message() const { return status_.error_message(); }
  const ::grpc::Status& status() const { return status_; }

 private:
  ::grpc::Status status_;
};

// The code in upper camel case, as the error text shows it: "NotFound", "Canceled". A number
// that names no code prints as "Code(<number>)".
std::string CodeText(::grpc::StatusCode code);

// The code's constant name: "NOT_FOUND", "CANCELLED"; a number that names no code prints as its
// decimal digits.
std::string CodeConstant(::grpc::StatusCode code);

// The code whose constant name is `name` ("NOT_FOUND"), or nothing.
std::optional<::grpc::StatusCode> CodeFromConstant(std::string_view name);

}  // namespace orvo::rpc
