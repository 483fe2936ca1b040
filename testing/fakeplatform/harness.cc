/*
 * Sets up a test's link to the fake platform: the Harness owns a scratch directory, freshly made
 * certificates and a Server, and hands out TLS channels that trust that server's authority. Member
 * order matters, because the server's options take the certificates and a log path inside the
 * directory, so both must exist before the server. Calls() reads back the JSON-lines log the
 * server writes in that directory. RawUnaryCall sends prebuilt request bytes over any channel and
 * blocks until the reply arrives.
 */
#include "testing/fakeplatform/harness.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>

#include <future>

namespace orvo::fakeplatform {

std::shared_ptr<::grpc::Channel> TlsChannel(int port, const std::string& ca_pem,
                                            const std::optional<std::string>& token) {
  ::grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = ca_pem;
  std::shared_ptr<::grpc::ChannelCredentials> credentials = ::grpc::SslCredentials(tls);
  // With a token, every call on the channel also carries it as a bearer authorization value;
  // without one, the channel sends no authorization at all.
  if (token) {
    credentials =
        ::grpc::CompositeChannelCredentials(credentials, ::grpc::AccessTokenCredentials(*token));
  }
  return ::grpc::CreateChannel("127.0.0.1:" + std::to_string(port), credentials);
}

RawReply RawUnaryCall(const std::shared_ptr<::grpc::Channel>& channel, const std::string& path,
                      const std::string& request) {
  ::grpc::GenericStub stub(channel);
  ::grpc::ClientContext context;
  ::grpc::Slice slice(request);
  ::grpc::ByteBuffer sent(&slice, 1);
  ::grpc::ByteBuffer received;
  // The callback fills the promise, and get() blocks until it has run, so the context and buffers
  // on this stack outlive the call.
  std::promise<::grpc::Status> done;
  stub.UnaryCall(&context, path, ::grpc::StubOptions(), &sent, &received,
                 [&done](::grpc::Status status) { done.set_value(std::move(status)); });
  RawReply reply{.status = done.get_future().get(), .response = {}};
  std::vector<::grpc::Slice> slices;
  // The response stays empty on a failed call or an undumpable buffer; otherwise its slices are
  // joined in order.
  if (reply.status.ok() && received.Dump(&slices).ok()) {
    for (const ::grpc::Slice& part : slices) {
      reply.response.append(reinterpret_cast<const char*>(part.begin()), part.size());
    }
  }
  return reply;
}

// Port 0 lets the server pick a free port, which port() then reports.
Harness::Harness(std::string_view scenario_json)
    : certificates_(certs::MakeTestCertificates()),
      server_(std::make_unique<Server>(ParseScenario(scenario_json),
                                       ServerOptions{.port = 0,
                                                     .cert_pem = certificates_.cert_pem,
                                                     .key_pem = certificates_.key_pem,
                                                     .log_path = directory_ / "calls.jsonl"})) {}

// The default argument sends kToken; pass std::nullopt for a call with no authorization.
std::shared_ptr<::grpc::Channel> Harness::Channel(std::optional<std::string> token) const {
  return TlsChannel(port(), certificates_.ca_pem, token);
}

std::vector<nlohmann::json> Harness::Calls() const {
  return testing_support::ReadJsonLines(directory_ / "calls.jsonl");
}

}  // namespace orvo::fakeplatform
