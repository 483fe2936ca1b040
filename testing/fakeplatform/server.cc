#include "testing/fakeplatform/server.h"

#include <grpcpp/alarm.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/security/server_credentials.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "internal/error.h"
#include "testing/fakeplatform/call_log.h"
#include "testing/fakeplatform/responder.h"

namespace orvo::fakeplatform {
namespace {

std::string ToString(const ::grpc::string_ref& ref) { return std::string(ref.data(), ref.size()); }

std::string ToString(const ::grpc::ByteBuffer& buffer) {
  std::vector<::grpc::Slice> slices;
  std::string out;
  if (!buffer.Dump(&slices).ok()) return out;
  for (const ::grpc::Slice& slice : slices) {
    out.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  }
  return out;
}

// One call: reads the request, asks the responder, writes the answer's messages in order and
// ends with its status.
class CallReactor : public ::grpc::ServerGenericBidiReactor {
 public:
  CallReactor(::grpc::GenericCallbackServerContext* context, Responder& responder)
      : context_(context), responder_(responder) {
    StartRead(&request_);
  }

  void OnReadDone(bool ok) override {
    Call call{.method = context_->method(), .metadata = {}, .request = std::nullopt};
    for (const auto& [key, value] : context_->client_metadata()) {
      call.metadata.emplace_back(ToString(key), ToString(value));
    }
    call.authority = ToString(context_->ExperimentalGetAuthority());
    if (ok) call.request = ToString(request_);
    Answer answer = responder_.Respond(call);
    for (const std::string& message : answer.messages) {
      ::grpc::Slice slice(message);
      replies_.emplace_back(&slice, 1);
    }
    status_ = answer.status;
    pause_ = answer.pause;
    if (answer.hang) {
      // Ended by the client's cancel, which may have come already.
      hanging_ = true;
      if (context_->IsCancelled()) EndHang();
      return;
    }
    WriteNext();
  }

  void OnWriteDone(bool ok) override {
    if (!ok) {
      Finish(status_);
      return;
    }
    if (pause_.count() == 0) {
      WriteNext();
      return;
    }
    // Streams with pauses show clients that write their output as it arrives. One alarm per
    // pause, kept until the call is done: gRPC holds its own reference while the callback runs.
    std::lock_guard lock(mutex_);
    if (cancelled_) {
      Finish(::grpc::Status::CANCELLED);
      return;
    }
    alarms_.push_back(std::make_unique<::grpc::Alarm>());
    alarms_.back()->Set(std::chrono::system_clock::now() + pause_, [this](bool fired) {
      if (fired) {
        WriteNext();
      } else {
        Finish(::grpc::Status::CANCELLED);
      }
    });
  }

  // A client that leaves, or the server shutting down, ends a pause at once.
  void OnCancel() override {
    if (hanging_) {
      EndHang();
      return;
    }
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (!alarms_.empty()) alarms_.back()->Cancel();
  }

  void OnDone() override { delete this; }

 private:
  void EndHang() {
    if (!hang_ended_.exchange(true)) Finish(status_);
  }

  void WriteNext() {
    if (next_ < replies_.size()) {
      StartWrite(&replies_[next_++]);
    } else {
      Finish(status_);
    }
  }

  ::grpc::GenericCallbackServerContext* context_;
  Responder& responder_;
  ::grpc::ByteBuffer request_;
  std::vector<::grpc::ByteBuffer> replies_;
  size_t next_ = 0;
  ::grpc::Status status_;
  std::chrono::milliseconds pause_{0};
  std::mutex mutex_;  // guards the alarms against OnCancel
  bool cancelled_ = false;
  std::vector<std::unique_ptr<::grpc::Alarm>> alarms_;
  std::atomic<bool> hanging_ = false;
  std::atomic<bool> hang_ended_ = false;
};

}  // namespace

class GenericService : public ::grpc::CallbackGenericService {
 public:
  explicit GenericService(Responder& responder) : responder_(responder) {}

  ::grpc::ServerGenericBidiReactor* CreateReactor(
      ::grpc::GenericCallbackServerContext* context) override {
    return new CallReactor(context, responder_);
  }

 private:
  Responder& responder_;
};

Server::Server(Scenario scenario, const ServerOptions& options)
    : log_(std::make_unique<CallLog>(options.log_path)),
      responder_(std::make_unique<Responder>(std::move(scenario), *log_)),
      service_(std::make_unique<GenericService>(*responder_)) {
  ::grpc::SslServerCredentialsOptions tls;
  tls.pem_key_cert_pairs.push_back({options.key_pem, options.cert_pem});
  std::string address = "127.0.0.1:" + std::to_string(options.port);

  ::grpc::ServerBuilder builder;
  builder.AddListeningPort(address, ::grpc::SslServerCredentials(tls), &port_);
  builder.RegisterCallbackGenericService(service_.get());
  // Clients keep their connection alive with pings; a fake that punished them would break tests.
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 1000);
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
  server_ = builder.BuildAndStart();
  if (server_ == nullptr || port_ == 0) {
    throw Error("fake platform: cannot listen on " + address + " with the given certificate");
  }
}

Server::~Server() { Shutdown(); }

void Server::Shutdown() {
  if (server_ == nullptr) return;
  server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
  server_->Wait();
  server_.reset();
}

}  // namespace orvo::fakeplatform
