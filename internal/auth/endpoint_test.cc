#include "internal/auth/endpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/error.h"
#include "testing/matchers/error_text.h"

namespace orvo::auth {
namespace {

using ::orvo::testing_support::ThrowsErrorText;

const ControlplaneHosts kHosts = {"api-controlplane.stellarch.localhost",
                                  "controlplane.staging.stellarch.example",
                                  "controlplane.stellarch.example"};

struct Case {
  std::string env;
  std::string endpoint;
  std::optional<std::string> outpost;
  std::string target;  // or the error text
  bool verify = true;
  bool fails = false;
};

TEST(ChooseEndpoint, Table) {
  const Case cases[] = {
      {"local", "", std::nullopt, "api-controlplane.stellarch.localhost:9999", false},
      {"local", "", "op1", "api-op1.stellarch.localhost:9999", false},
      {"staging", "", std::nullopt, "controlplane.staging.stellarch.example"},
      {"staging", "", "op1", "controlplane.op1.staging.stellarch.example"},
      {"production", "", std::nullopt, "controlplane.stellarch.example"},
      {"production", "", "op-7", "controlplane.op-7.stellarch.example"},
      // The comparison is exact.
      {"Staging", "", std::nullopt, "no endpoint for environment: Staging", true, true},
      {"", "", "op1", "no endpoint for environment: ", true, true},
      // The user's endpoint replaces the table; env then only decides the verification.
      {"nowhere", "example.org:443", std::nullopt, "example.org:443"},
      {"staging", "127.0.0.1:8443", "op1", "127.0.0.1:8443"},
      {"local", "127.0.0.1:8443", std::nullopt, "127.0.0.1:8443", false},
      {"local", "127.9.8.7:1", "op1", "127.9.8.7:1", false},
      {"local", "localhost:1", std::nullopt, "localhost:1", false},
      {"local", "[::1]:1", std::nullopt, "[::1]:1", false},
      {"local", "api-controlplane.stellarch.localhost:9999", std::nullopt,
       "api-controlplane.stellarch.localhost:9999", false},
      {"local", "api-op1.stellarch.localhost:9999", "op1", "api-op1.stellarch.localhost:9999",
       false},
      // Elsewhere the call carries a real token: verified, also with env local.
      {"local", "controlplane.example.org:9999", std::nullopt, "controlplane.example.org:9999"},
      {"local", "10.0.0.1:9999", std::nullopt, "10.0.0.1:9999"},
      {"local", "localhost.example.org:1", std::nullopt, "localhost.example.org:1"},
      // An identifier that is no DNS label never becomes part of a host name.
      {"staging", "", "a.b", "invalid outpost id \"a.b\": not a DNS label", true, true},
      {"local", "", "x:1/", "invalid outpost id \"x:1/\": not a DNS label", true, true},
      {"production", "", "", "invalid outpost id \"\": not a DNS label", true, true},
      {"staging", "127.0.0.1:1", "a.b", "127.0.0.1:1"},
  };
  for (const Case& c : cases) {
    std::string label = c.env + " " + c.endpoint + " " + c.outpost.value_or("-");
    if (c.fails) {
      EXPECT_THAT([&] { ChooseEndpoint(kHosts, c.env, c.endpoint, c.outpost); },
                  ThrowsErrorText(c.target))
          << label;
      continue;
    }
    Endpoint endpoint = ChooseEndpoint(kHosts, c.env, c.endpoint, c.outpost);
    EXPECT_EQ(endpoint.target, c.target) << label;
    EXPECT_EQ(endpoint.verify_certificate, c.verify) << label;
  }
}

TEST(ChooseEndpoint, LocalHostWithoutTheControlplaneWord) {
  ControlplaneHosts hosts = kHosts;
  hosts.local = "api.stellarch.localhost";
  EXPECT_THROW(ChooseEndpoint(hosts, "local", "", "op1"), Error);
}

TEST(IsDnsLabel, Table) {
  struct LabelCase {
    std::string text;
    bool label;
  };
  const LabelCase cases[] = {
      {"op1", true},
      {"OP-1", true},
      {"a", true},
      {std::string(63, 'a'), true},
      {std::string(64, 'a'), false},
      {"", false},
      {"-a", false},
      {"a-", false},
      {"a.b", false},
      {"a_b", false},
      {"a b", false},
      {"a\n", false},
  };
  for (const LabelCase& c : cases) EXPECT_EQ(IsDnsLabel(c.text), c.label) << c.text;
}

TEST(IsLoopbackHost, Table) {
  struct HostCase {
    std::string endpoint;
    bool loopback;
  };
  const HostCase cases[] = {
      {"localhost:1", true},
      {"LOCALHOST:1", true},
      {"127.0.0.1:1", true},
      {"127.255.0.3", true},
      {"[::1]:9", true},
      {"::1", true},
      {"128.0.0.1:1", false},
      {"[::2]:9", false},
      {"10.0.0.1:1", false},
      {"example.org:1", false},
      {"127.0.0.1.nip.io:1", false},
      {"", false},
  };
  for (const HostCase& c : cases) {
    EXPECT_EQ(IsLoopbackHost(EndpointHost(c.endpoint)), c.loopback) << c.endpoint;
  }
}

}  // namespace
}  // namespace orvo::auth
