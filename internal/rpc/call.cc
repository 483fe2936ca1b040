/*
 * Writes the Debug completion record that Call and Stream emit, with or without a result count,
 * and turns a non-OK gRPC status into a thrown StatusError; both log overloads share one message
 * text.
 */
#include "internal/rpc/call.h"

#include "internal/log/log.h"

namespace orvo::rpc::detail {

namespace {
constexpr std::string_view kCompleted = "gRPC call completed";
}  // namespace

void LogCompleted(const std::string& method, Clock::duration duration) {
  log::Debug(kCompleted, {{"method", method}, {"duration", duration}});
}

void LogCompleted(const std::string& method, Clock::duration duration, int64_t result_count) {
  log::Debug(kCompleted,
             {{"method", method}, {"duration", duration}, {"result_count", result_count}});
}

void ThrowIfFailed(::grpc::Status status) {
  if (!status.ok()) throw StatusError(std::move(status));
}

}  // namespace orvo::rpc::detail
