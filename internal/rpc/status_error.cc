/*
 * Keeps one table pairing each gRPC status code with its constant name and its upper camel text,
 * and answers all three lookups from it by linear search: code to text, code to constant, constant
 * to code. Find returns nullptr for a code outside the table and callers fall back to the number.
 * StatusError builds its what() text from CodeText and keeps the whole status, details included.
 */
#include "internal/rpc/status_error.h"

#include <array>

namespace orvo::rpc {
namespace {

struct CodeNames {
  ::grpc::StatusCode code;
  const char* constant;
  const char* text;
};

// Seventeen entries, OK through UNAUTHENTICATED; the text column spells "Canceled" with one l
// while the constant keeps "CANCELLED", so neither column can be derived from the other.
constexpr std::array<CodeNames, 17> kCodes{{
    {::grpc::StatusCode::OK, "OK", "OK"},
    {::grpc::StatusCode::CANCELLED, "CANCELLED", "Canceled"},
    {::grpc::StatusCode::UNKNOWN, "UNKNOWN", "Unknown"},
    {::grpc::StatusCode::INVALID_ARGUMENT, "INVALID_ARGUMENT", "InvalidArgument"},
    {::grpc::StatusCode::DEADLINE_EXCEEDED, "DEADLINE_EXCEEDED", "DeadlineExceeded"},
    {::grpc::StatusCode::NOT_FOUND, "NOT_FOUND", "NotFound"},
    {::grpc::StatusCode::ALREADY_EXISTS, "ALREADY_EXISTS", "AlreadyExists"},
    {::grpc::StatusCode::PERMISSION_DENIED, "PERMISSION_DENIED", "PermissionDenied"},
    {::grpc::StatusCode::RESOURCE_EXHAUSTED, "RESOURCE_EXHAUSTED", "ResourceExhausted"},
    {::grpc::StatusCode::FAILED_PRECONDITION, "FAILED_PRECONDITION", "FailedPrecondition"},
    {::grpc::StatusCode::ABORTED, "ABORTED", "Aborted"},
    {::grpc::StatusCode::OUT_OF_RANGE, "OUT_OF_RANGE", "OutOfRange"},
    {::grpc::StatusCode::UNIMPLEMENTED, "UNIMPLEMENTED", "Unimplemented"},
    {::grpc::StatusCode::INTERNAL, "INTERNAL", "Internal"},
    {::grpc::StatusCode::UNAVAILABLE, "UNAVAILABLE", "Unavailable"},
    {::grpc::StatusCode::DATA_LOSS, "DATA_LOSS", "DataLoss"},
    {::grpc::StatusCode::UNAUTHENTICATED, "UNAUTHENTICATED", "Unauthenticated"},
}};

const CodeNames* Find(::grpc::StatusCode code) {
  for (const CodeNames& names : kCodes) {
    if (names.code == code) return &names;
  }
  return nullptr;
}

}  // namespace

// Base classes are built before members, so the message reads status before the std::move below
// empties it into status_.
StatusError::StatusError(::grpc::Status status)
    : Error("rpc error: code = " + CodeText(status.error_code()) +
            " desc = " + status.error_message()),
      status_(std::move(status)) {}

std::string CodeText(::grpc::StatusCode code) {
  const CodeNames* names = Find(code);
  // A number not in the table, such as 42, prints as "Code(42)".
  return names != nullptr ? names->text : "Code(" + std::to_string(static_cast<int>(code)) + ")";
}

std::string CodeConstant(::grpc::StatusCode code) {
  const CodeNames* names = Find(code);
  return names != nullptr ? names->constant : std::to_string(static_cast<int>(code));
}

std::optional<::grpc::StatusCode> CodeFromConstant(std::string_view name) {
  for (const CodeNames& names : kCodes) {
    // Exact, case-sensitive comparison with the constant column only, so the camel text "NotFound"
    // finds nothing.
    if (name == names.constant) return names.code;
  }
  return std::nullopt;
}

}  // namespace orvo::rpc
