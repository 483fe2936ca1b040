#include "internal/auth/channel.h"

#include <grpc/support/log.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>
#include <grpcpp/support/channel_arguments.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "internal/encoding/quote.h"
#include "internal/curl/lazy_libcurl.h"
#include "internal/error.h"
#include "internal/log/log.h"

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
    }
  }

 private:
  std::shared_ptr<TokenSource> tokens_;
};

// gRPC's own lines (a failed handshake, say) become Debug records: a failing command prints one
// error line, and the call's error already tells what went wrong.
void LogThroughOurLogger(gpr_log_func_args* args) {
  log::Debug("grpc", {{"severity", gpr_log_severity_string(args->severity)},
                      {"message", args->message ? args->message : ""}});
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
  return ::grpc::experimental::TlsCredentials(tls);
}

}  // namespace

std::string TrustedRoots(const std::string& builtin_pem) {
  const char* override_file = std::getenv(X509_get_default_cert_file_env());
  std::string file = override_file != nullptr && *override_file != '\0'
                         ? override_file
                         : X509_get_default_cert_file();
  std::ifstream in(file);
  if (!in) throw Error("open " + file + ": " + std::strerror(errno));
  std::stringstream roots;
  roots << in.rdbuf() << "\n" << builtin_pem;
  return roots.str();
}

std::shared_ptr<::grpc::CallCredentials> BearerCredentials(std::shared_ptr<TokenSource> tokens) {
  // The plugin fetches tokens on gRPC's worker threads; libcurl is initialised here, on the
  // caller's thread, instead.
  curl::Preload();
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
  auto credentials = ::grpc::CompositeChannelCredentials(TransportCredentials(options),
                                                         BearerCredentials(options.tokens));
  return ::grpc::CreateCustomChannel(options.target, credentials, arguments);
}

}  // namespace orvo::auth
