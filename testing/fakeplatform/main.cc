// fakeplatform --scenario FILE --port N --log FILE [--cert FILE --key FILE] [--ca-out FILE]
//
// Serves every control-plane, outpost and health method over TLS on 127.0.0.1 from a scenario
// and records each call to the log. Without --cert and --key it makes its own authority and
// server certificate, and writes the authority's certificate to --ca-out for clients to trust.
// Prints the bound port on standard output once it takes calls; runs until SIGINT or SIGTERM.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "internal/error.h"
#include "testing/certs/certs.h"
#include "testing/fakeplatform/server.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw orvo::Error("read " + path + ": cannot open");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  if (!out.flush()) throw orvo::Error("write " + path + ": failed");
}

int Run(int argc, char** argv) {
  CLI::App app("Fake platform: a gRPC server answering from a scenario file", "fakeplatform");
  std::string scenario_path, log_path, cert_path, key_path, ca_out;
  int port = 0;
  app.add_option("--scenario", scenario_path, "Scenario file (JSON)")->required();
  app.add_option("--port", port, "Port on 127.0.0.1; 0 picks a free one")
      ->required()
      ->check(CLI::Range(0, 65535));
  app.add_option("--log", log_path, "Call log to write (JSON lines)")->required();
  auto* cert = app.add_option("--cert", cert_path, "Server certificate (PEM)");
  auto* key = app.add_option("--key", key_path, "Server private key (PEM)");
  cert->needs(key);
  key->needs(cert);
  app.add_option("--ca-out", ca_out, "Without --cert: where to write the authority's certificate")
      ->excludes(cert);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }

  orvo::fakeplatform::ServerOptions options;
  options.port = port;
  options.log_path = log_path;
  if (!cert_path.empty()) {
    options.cert_pem = ReadFile(cert_path);
    options.key_pem = ReadFile(key_path);
  } else {
    orvo::certs::TestCertificates made = orvo::certs::MakeTestCertificates();
    options.cert_pem = made.cert_pem;
    options.key_pem = made.key_pem;
    if (!ca_out.empty()) WriteFile(ca_out, made.ca_pem);
  }

  // Blocked before the server starts its threads, so only sigwait sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  orvo::fakeplatform::Server server(orvo::fakeplatform::LoadScenario(scenario_path), options);
  std::cout << server.port() << std::endl;
  int signal = 0;
  sigwait(&stop, &signal);
  server.Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "fakeplatform: " << error.what() << "\n";
    return 1;
  }
}
