// The one way orvo makes a gRPC call: over a generated stub, measured, and logged as the Debug
// record "gRPC call completed" with `method` ("Service.Method"), `duration` and, for searches and
// lists, `result_count`. The record is written whether the call failed or not; requests and
// answers never reach it, since they can carry credentials.
//
//   auto stub = InstanceService::NewStub(channel);
//   grpc::ClientContext context;
//   auto answer = orvo::rpc::Call(*stub, &InstanceService::Stub::Get, context, request);
//   auto found = orvo::rpc::Call(*stub, &InstanceService::Stub::Search, context, request,
//                                 &InstanceServiceSearchResponse::instances_size);
#pragma once

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "internal/rpc/method_name.h"
#include "internal/rpc/status_error.h"

namespace orvo::rpc {
namespace detail {

template <typename Request, typename Response>
const std::string& MethodNameOf() {
  static const std::string name = MethodName(Request::descriptor(), Response::descriptor());
  return name;
}

using Clock = std::chrono::steady_clock;

// The count of a call that is no search or list: its record has no `result_count`.
struct NoCount {};

void LogCompleted(const std::string& method, Clock::duration duration);
void LogCompleted(const std::string& method, Clock::duration duration, int64_t result_count);
// Throws StatusError unless `status` is OK.
void ThrowIfFailed(::grpc::Status status);

}  // namespace detail

// Sends one unary call and returns the answer. A failed call throws StatusError carrying the
// status unchanged; the request goes out as given and the call is made exactly once.
// For a search or a list, `count` (anything invocable on the answer, such as
// &Response::items_size) gives the record's `result_count`, 0 when the call failed.
template <typename Client, typename Stub, typename Request, typename Response,
          typename Count = detail::NoCount>
Response Call(Client& stub,
              ::grpc::Status (Stub::*method)(::grpc::ClientContext*, const Request&, Response*),
              ::grpc::ClientContext& context, const Request& request, Count&& count = Count()) {
  const std::string& name = detail::MethodNameOf<Request, Response>();
  auto start = detail::Clock::now();
  Response response;
  ::grpc::Status status = (stub.*method)(&context, request, &response);
  if constexpr (std::is_same_v<std::decay_t<Count>, detail::NoCount>) {
    detail::LogCompleted(name, detail::Clock::now() - start);
  } else {
    int64_t result_count =
        status.ok() ? static_cast<int64_t>(std::invoke(std::forward<Count>(count), response)) : 0;
    detail::LogCompleted(name, detail::Clock::now() - start, result_count);
  }
  detail::ThrowIfFailed(std::move(status));
  return response;
}

// Sends the one request of a server-streaming call and hands each answer to `on_message` as it
// arrives, until the stream ends. A failure status, also one after some answers, throws
// StatusError. When `on_message` throws, the call is cancelled and its exception passes up.
template <typename Client, typename Stub, typename Request, template <typename> class Reader,
          typename Response, typename OnMessage>
void Stream(Client& stub,
            std::unique_ptr<Reader<Response>> (Stub::*method)(::grpc::ClientContext*,
                                                              const Request&),
            ::grpc::ClientContext& context, const Request& request, OnMessage&& on_message) {
  const std::string& name = detail::MethodNameOf<Request, Response>();
  auto start = detail::Clock::now();
  std::unique_ptr<Reader<Response>> reader = (stub.*method)(&context, request);
  try {
    for (;;) {
      Response message;
      if (!reader->Read(&message)) break;
      on_message(std::as_const(message));
    }
  } catch (...) {
    context.TryCancel();
    for (Response rest; reader->Read(&rest);) {
    }
    reader->Finish();
    detail::LogCompleted(name, detail::Clock::now() - start);
    throw;
  }
  ::grpc::Status status = reader->Finish();
  detail::LogCompleted(name, detail::Clock::now() - start);
  detail::ThrowIfFailed(std::move(status));
}

}  // namespace orvo::rpc
