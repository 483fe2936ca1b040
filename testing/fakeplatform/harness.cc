#include "testing/fakeplatform/harness.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <stdlib.h>

#include <fstream>
#include <future>

#include "internal/error.h"

namespace orvo::fakeplatform {

std::filesystem::path MakeScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvo-fake-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw Error("make scratch directory: failed");
  return pattern;
}

std::shared_ptr<::grpc::Channel> TlsChannel(int port, const std::string& ca_pem,
                                            const std::optional<std::string>& token) {
  ::grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = ca_pem;
  std::shared_ptr<::grpc::ChannelCredentials> credentials = ::grpc::SslCredentials(tls);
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
  std::promise<::grpc::Status> done;
  stub.UnaryCall(&context, path, ::grpc::StubOptions(), &sent, &received,
                 [&done](::grpc::Status status) { done.set_value(std::move(status)); });
  RawReply reply{.status = done.get_future().get(), .response = {}};
  std::vector<::grpc::Slice> slices;
  if (reply.status.ok() && received.Dump(&slices).ok()) {
    for (const ::grpc::Slice& part : slices) {
      reply.response.append(reinterpret_cast<const char*>(part.begin()), part.size());
    }
  }
  return reply;
}

std::string PlainText(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find('m', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

std::vector<nlohmann::json> ReadCallLog(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<nlohmann::json> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(nlohmann::json::parse(line));
  return calls;
}

Harness::Harness(std::string_view scenario_json)
    : directory_(MakeScratchDirectory()), certificates_(certs::MakeTestCertificates()) {
  try {
    server_ = std::make_unique<Server>(ParseScenario(scenario_json),
                                       ServerOptions{.port = 0,
                                                     .cert_pem = certificates_.cert_pem,
                                                     .key_pem = certificates_.key_pem,
                                                     .log_path = directory_ / "calls.jsonl"});
  } catch (...) {
    RemoveDirectory();  // the destructor does not run for a failed constructor
    throw;
  }
}

Harness::~Harness() {
  server_.reset();
  RemoveDirectory();
}

void Harness::RemoveDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::shared_ptr<::grpc::Channel> Harness::Channel(std::optional<std::string> token) const {
  return TlsChannel(port(), certificates_.ca_pem, token);
}

std::vector<nlohmann::json> Harness::Calls() const {
  return ReadCallLog(directory_ / "calls.jsonl");
}

}  // namespace orvo::fakeplatform
