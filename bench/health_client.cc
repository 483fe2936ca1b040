// bench_health_client TOKEN_URL CLIENT_ID CLIENT_SECRET TARGET CA_FILE
//
// The sequential yardstick of bench/info: one client-credentials token request with libcurl,
// then one health call over TLS (trusting the system's roots and CA_FILE, as orvo trusts them
// with the platform's authority as its built-in root) with that token. Exits 0 when the call
// succeeds.
#include <curl/curl.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <openssl/x509.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

size_t Append(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// The access token of the grant's answer; empty when the request fails.
std::string FetchToken(const std::string& url, const std::string& id, const std::string& secret) {
  CURL* curl = curl_easy_init();
  std::string body;
  const std::string form = "grant_type=client_credentials";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(curl, CURLOPT_USERNAME, id.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) return "";
  auto answer = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  return answer.is_object() ? answer.value("access_token", "") : "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: bench_health_client TOKEN_URL CLIENT_ID CLIENT_SECRET TARGET CA_FILE\n";
    return 2;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::string token = FetchToken(argv[1], argv[2], argv[3]);
  if (token.empty()) {
    std::cerr << "token request failed\n";
    return 1;
  }

  ::grpc::SslCredentialsOptions tls;
  // The trust a verifying client has: the system's roots and the platform's authority.
  tls.pem_root_certs = ReadFile(X509_get_default_cert_file()) + "\n" + ReadFile(argv[5]);
  ::grpc::GenericStub stub(::grpc::CreateChannel(argv[4], ::grpc::SslCredentials(tls)));
  ::grpc::ClientContext context;
  context.AddMetadata("authorization", "Bearer " + token);
  ::grpc::CompletionQueue queue;
  // The check request has no fields: one empty message.
  ::grpc::Slice no_bytes;
  ::grpc::ByteBuffer request(&no_bytes, 1), response;
  auto call = stub.PrepareUnaryCall(&context, "/corvana.stellarch.common.HealthService/Check",
                                    request, &queue);
  call->StartCall();
  ::grpc::Status status;
  call->Finish(&response, &status, &queue);
  void* tag;
  bool ok;
  queue.Next(&tag, &ok);
  queue.Shutdown();
  while (queue.Next(&tag, &ok)) {
  }
  curl_global_cleanup();
  if (!status.ok()) {
    std::cerr << "health call failed: " << status.error_message() << "\n";
    return 1;
  }
  return 0;
}
