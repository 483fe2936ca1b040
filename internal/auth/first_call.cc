#include "internal/auth/first_call.h"

#include <grpcpp/client_context.h>
#include <grpcpp/impl/channel_interface.h>

#include <chrono>
#include <thread>
#include <utility>

#include "internal/curl/lazy_libcurl.h"

namespace orvo::auth {
namespace {

using ::grpc::experimental::ClientRpcInfo;
using ::grpc::experimental::InterceptionHookPoints;

// Asks `channel` to connect and waits until it is connected or has failed, or until `deadline`.
void Connect(::grpc::ChannelInterface& channel, std::chrono::system_clock::time_point deadline) {
  grpc_connectivity_state state = channel.GetState(/*try_to_connect=*/true);
  while (state == GRPC_CHANNEL_IDLE || state == GRPC_CHANNEL_CONNECTING) {
    if (!channel.WaitForStateChange(state, deadline)) return;
    state = channel.GetState(/*try_to_connect=*/false);
  }
}

}  // namespace

class FirstCallInterceptor : public ::grpc::experimental::Interceptor {
 public:
  FirstCallInterceptor(std::shared_ptr<FirstCallTokens> tokens, ClientRpcInfo* info)
      : tokens_(std::move(tokens)), info_(info) {}
  ~FirstCallInterceptor() override {
    if (first_) tokens_->EndFirstCall();
  }

  void Intercept(::grpc::experimental::InterceptorBatchMethods* methods) override {
    if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_SEND_INITIAL_METADATA) &&
        tokens_->ClaimFirstCall()) {
      first_ = true;
      try {
        // The call's own connection attempt would start only once it goes out; this one starts
        // now, and its thread is joined before the call goes on.
        std::jthread connecting(Connect, std::ref(*info_->channel()),
                                info_->client_context()->deadline());
        tokens_->FetchAhead();
      } catch (...) {
        // Nothing may cross gRPC: without the head start, the call's credentials fetch the
        // token and report its failure as the call's status.
      }
    }
    methods->Proceed();
  }

 private:
  std::shared_ptr<FirstCallTokens> tokens_;
  ClientRpcInfo* info_;
  bool first_ = false;
};

namespace {

class FirstCallInterceptorFactory : public ::grpc::experimental::ClientInterceptorFactoryInterface {
 public:
  explicit FirstCallInterceptorFactory(std::shared_ptr<FirstCallTokens> tokens)
      : tokens_(std::move(tokens)) {}

  ::grpc::experimental::Interceptor* CreateClientInterceptor(ClientRpcInfo* info) override {
    try {
      return new FirstCallInterceptor(tokens_, info);
    } catch (...) {
      return nullptr;  // the call goes without the head start
    }
  }

 private:
  std::shared_ptr<FirstCallTokens> tokens_;
};

}  // namespace

std::shared_ptr<FirstCallTokens> FirstCallTokens::MakeShared(std::shared_ptr<TokenSource> tokens) {
  return std::shared_ptr<FirstCallTokens>(new FirstCallTokens(std::move(tokens)));
}

Token FirstCallTokens::Current() {
  std::exception_ptr failure;
  {
    std::lock_guard lock(mutex_);
    if (ahead_) return *std::exchange(ahead_, std::nullopt);
    failure = std::exchange(ahead_failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
  return tokens_->Current();
}

std::unique_ptr<::grpc::experimental::ClientInterceptorFactoryInterface>
FirstCallTokens::Interceptor() {
  return std::make_unique<FirstCallInterceptorFactory>(shared_from_this());
}

void FirstCallTokens::FetchAhead() {
  // Token requests of later calls run on gRPC's worker threads: libcurl is initialised here, on
  // the caller's thread, instead (see curl::Preload).
  curl::Preload();
  std::optional<Token> token;
  std::exception_ptr failure;
  try {
    token = tokens_->Current();
  } catch (...) {
    failure = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  ahead_ = std::move(token);
  ahead_failure_ = failure;
}

void FirstCallTokens::EndFirstCall() {
  std::lock_guard lock(mutex_);
  ahead_.reset();
  ahead_failure_ = nullptr;
}

}  // namespace orvo::auth
