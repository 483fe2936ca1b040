/*
 * Pins the status code names and StatusError's text: every one of the seventeen codes must give
 * its text and constant and lead back from the constant, and numbers outside the table fall back
 * to "Code(n)" and bare digits. A StatusError keeps code, message and details while printing "rpc
 * error: code = ... desc = ...". The last case checks that wrapping by Step prefixes what() while
 * ErrorAs still recovers the StatusError beneath.
 */
#include "internal/rpc/status_error.h"

#include <gtest/gtest.h>

namespace orvo::rpc {
namespace {

TEST(StatusCodeNames, EveryCodeHasBothNamesAndRoundTrips) {
  struct Case {
    ::grpc::StatusCode code;
    const char* text;
    const char* constant;
  };
  const Case cases[] = {
      {::grpc::OK, "OK", "OK"},
      {::grpc::CANCELLED, "Canceled", "CANCELLED"},
      {::grpc::UNKNOWN, "Unknown", "UNKNOWN"},
      {::grpc::INVALID_ARGUMENT, "InvalidArgument", "INVALID_ARGUMENT"},
      {::grpc::DEADLINE_EXCEEDED, "DeadlineExceeded", "DEADLINE_EXCEEDED"},
      {::grpc::NOT_FOUND, "NotFound", "NOT_FOUND"},
      {::grpc::ALREADY_EXISTS, "AlreadyExists", "ALREADY_EXISTS"},
      {::grpc::PERMISSION_DENIED, "PermissionDenied", "PERMISSION_DENIED"},
      {::grpc::RESOURCE_EXHAUSTED, "ResourceExhausted", "RESOURCE_EXHAUSTED"},
      {::grpc::FAILED_PRECONDITION, "FailedPrecondition", "FAILED_PRECONDITION"},
      {::grpc::ABORTED, "Aborted", "ABORTED"},
      {::grpc::OUT_OF_RANGE, "OutOfRange", "OUT_OF_RANGE"},
      {::grpc::UNIMPLEMENTED, "Unimplemented", "UNIMPLEMENTED"},
      {::grpc::INTERNAL, "Internal", "INTERNAL"},
      {::grpc::UNAVAILABLE, "Unavailable", "UNAVAILABLE"},
      {::grpc::DATA_LOSS, "DataLoss", "DATA_LOSS"},
      {::grpc::UNAUTHENTICATED, "Unauthenticated", "UNAUTHENTICATED"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeText(c.code), c.text);
    EXPECT_EQ(CodeConstant(c.code), c.constant);
    // Round trip: the constant from the table must lead back to the same code, so a duplicated or
    // misspelled constant fails here.
    EXPECT_EQ(CodeFromConstant(c.constant), c.code);
  }
}

TEST(StatusCodeNames, UnknownNumbersAndNames) {
  auto code = static_cast<::grpc::StatusCode>(42);
  EXPECT_EQ(CodeText(code), "Code(42)");
  EXPECT_EQ(CodeConstant(code), "42");
  // Lookup is by constant only; the camel text of a real code finds nothing.
  EXPECT_EQ(CodeFromConstant("NotFound"), std::nullopt);
  EXPECT_EQ(CodeFromConstant(""), std::nullopt);
}

TEST(StatusError, KeepsTheStatusAndShowsCodeAndMessage) {
  StatusError error(::grpc::Status(::grpc::NOT_FOUND, "instance not found", "detail-bytes"));
  EXPECT_STREQ(error.what(), "rpc error: code = NotFound desc = instance not found");
  EXPECT_EQ(error.code(), ::grpc::NOT_FOUND);
  EXPECT_EQ(error.message(), "instance not found");
  // Details never appear in what(), yet status() still carries them.
  EXPECT_EQ(error.status().error_details(), "detail-bytes");
}

TEST(StatusError, StaysFindableBehindWrappedContext) {
  try {
    Step("get outpost",
         [] { throw StatusError(::grpc::Status(::grpc::PERMISSION_DENIED, "no access")); });
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "get outpost: rpc error: code = PermissionDenied desc = no access");
    const StatusError* status = ErrorAs<StatusError>(error);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->code(), ::grpc::PERMISSION_DENIED);
  }
}

}  // namespace
}  // namespace orvo::rpc
