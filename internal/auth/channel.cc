#include "internal/auth/channel.h"

#include <arpa/inet.h>
#include <grpc/support/log.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/tls_certificate_provider.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>
#include <grpcpp/support/channel_arguments.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "internal/auth/credential_mask.h"
#include "internal/auth/endpoint.h"
#include "internal/auth/first_call.h"
#include "internal/encoding/quote.h"
#include "internal/error.h"
#include "internal/log/log.h"
#include "internal/process_env.h"
#include "internal/read_file.h"

namespace orvo::auth {
namespace {

class BearerPlugin : public ::grpc::MetadataCredentialsPlugin {
 public:
  explicit BearerPlugin(std::shared_ptr<TokenSource> tokens) : tokens_(std::move(tokens)) {}

  ::grpc::Status GetMetadata(::grpc::string_ref, ::grpc::string_ref, const ::grpc::AuthContext&,
                             std::multimap<std::string, std::string>* metadata) override {
    try {
      metadata->emplace("authorization", tokens_->Current().AuthorizationValue());
      return ::grpc::Status::OK;
    } catch (const std::exception& error) {
      return ::grpc::Status(::grpc::StatusCode::UNAUTHENTICATED, error.what());
    } catch (...) {
      return ::grpc::Status(::grpc::StatusCode::UNAUTHENTICATED, "token source failed");
    }
  }

 private:
  std::shared_ptr<TokenSource> tokens_;
};

// gRPC's own lines (a failed handshake, say) become Debug records: a failing command prints one
// error line, and the call's error already tells what went wrong. Its tracing dumps the call
// metadata, tokens and all.
void LogThroughOurLogger(gpr_log_func_args* args) {
  try {
    log::Debug("grpc", {{"severity", gpr_log_severity_string(args->severity)},
                        {"message", MaskCredentials(args->message ? args->message : "")}});
  } catch (...) {
    // Called from gRPC's C core, which no exception may reach; the record is lost.
  }
}

bool StartsWithCertificate(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr, X509_free);
  return certificate != nullptr;
}

std::shared_ptr<::grpc::ChannelCredentials> TransportCredentials(const DialOptions& options) {
  if (options.verify_certificate) {
    ::grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = options.roots_pem;
    return ::grpc::SslCredentials(tls);
  }
  ::grpc::experimental::TlsChannelCredentialsOptions tls;
  tls.set_verify_server_certs(false);
  tls.set_check_call_host(false);
  tls.set_certificate_verifier(std::make_shared<::grpc::experimental::NoOpCertificateVerifier>());
  // Given no roots, gRPC loads the system's whole store (tens of milliseconds of parsing), though
  // it consults none of it here; given roots that hold a certificate, it parses only those.
  if (StartsWithCertificate(options.roots_pem)) {
    tls.set_certificate_provider(
        std::make_shared<::grpc::experimental::StaticDataCertificateProvider>(options.roots_pem));
    tls.watch_root_certs();
  }
  return ::grpc::experimental::TlsCredentials(tls);
}

// gRPC's own address list for `addresses` at `port`: "ipv4:a:port,b:port", or, with an IPv6
// address among them, "ipv6:[a]:port,..." with the IPv4 ones as mapped addresses, which gRPC
// connects to over IPv4 again.
std::string AddressTarget(const std::vector<std::string>& addresses, const std::string& port) {
  auto is_ipv4 = [](const std::string& address) {
    in_addr v4;
    return inet_pton(AF_INET, address.c_str(), &v4) == 1;
  };
  const bool all_ipv4 = std::all_of(addresses.begin(), addresses.end(), is_ipv4);
  std::string list;
  for (const std::string& address : addresses) {
    if (!list.empty()) list += ',';
    list += all_ipv4           ? address
            : is_ipv4(address) ? "[::ffff:" + address + "]"
                               : "[" + address + "]";
    list += ":" + port;
  }
  return (all_ipv4 ? "ipv4:" : "ipv6:") + list;
}

std::string ReadSystemRoots() {
  std::string file = CertFileOverride().value_or(X509_get_default_cert_file());
  // A system bundle is some hundred kilobytes; the bound only guards against a device or the like.
  return ReadWholeFile(file, 64 << 20);
}

}  // namespace

std::string TrustedRoots(const std::string& builtin_pem) {
  static std::mutex mutex;
  static std::optional<std::string> system_roots;
  std::lock_guard lock(mutex);
  if (!system_roots) system_roots = ReadSystemRoots();
  return *system_roots + "\n" + builtin_pem;
}

std::shared_ptr<::grpc::CallCredentials> BearerCredentials(std::shared_ptr<TokenSource> tokens) {
  return ::grpc::MetadataCredentialsFromPlugin(std::make_unique<BearerPlugin>(std::move(tokens)));
}

std::shared_ptr<::grpc::Channel> Dial(const DialOptions& options) {
  bool printable = !options.target.empty();
  for (unsigned char c : options.target) printable = printable && c > 0x20 && c < 0x7f;
  if (!printable) throw Error("invalid endpoint " + encoding::Quote(options.target));

  static std::once_flag once;
  std::call_once(once, [] { gpr_set_log_function(LogThroughOurLogger); });

  ::grpc::ChannelArguments arguments;
  if (options.keepalive) {
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 10000);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 5000);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    // Keep pinging while idle, not only twice.
    arguments.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
  }
  std::string target = options.target;
  if (!options.addresses.empty()) {
    target = AddressTarget(options.addresses, EndpointPort(options.target));
    // The host name stays the calls' authority and the name the TLS handshake asks for.
    arguments.SetString(GRPC_ARG_DEFAULT_AUTHORITY, options.target);
  }
  auto tokens = FirstCallTokens::MakeShared(options.tokens);
  auto credentials =
      ::grpc::CompositeChannelCredentials(TransportCredentials(options), BearerCredentials(tokens));
  std::vector<std::unique_ptr<::grpc::experimental::ClientInterceptorFactoryInterface>> first_call;
  first_call.push_back(tokens->Interceptor());
  return ::grpc::experimental::CreateCustomChannelWithInterceptors(target, credentials, arguments,
                                                                   std::move(first_call));
}

}  // namespace orvo::auth
