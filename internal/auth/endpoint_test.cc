#include "internal/auth/endpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "internal/error.h"
#include "testing/matchers/error_text.h"

namespace orvo::auth {
namespace {

using ::orvo::testing_support::ThrowsErrorText;

const ControlplaneHosts kHosts = {"api-controlplane.stellarch.localhost",
                                  "controlplane.staging.stellarch.example",
                                  "controlplane.stellarch.example"};

// A resolver over a fixed table; names not in it do not resolve.
Resolver FixedResolver(std::map<std::string, std::vector<std::string>> table,
                       std::vector<std::string>* asked = nullptr) {
  return [table = std::move(table), asked](const std::string& host) {
    if (asked) asked->push_back(host);
    auto it = table.find(host);
    return it == table.end() ? std::vector<std::string>{} : it->second;
  };
}

// The local hosts as a developer's hosts file maps them.
const Resolver kLocalResolver =
    FixedResolver({{"api-controlplane.stellarch.localhost", {"127.0.0.1", "::1"}},
                   {"api-op1.stellarch.localhost", {"127.0.0.1"}},
                   {"controlplane.example.org", {"192.0.2.7"}}});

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
      {"local", "api-op2.stellarch.localhost:9999", "op2", "api-op2.stellarch.localhost:9999"},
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
      EXPECT_THAT([&] { ChooseEndpoint(kHosts, c.env, c.endpoint, c.outpost, kLocalResolver); },
                  ThrowsErrorText(c.target))
          << label;
      continue;
    }
    Endpoint endpoint = ChooseEndpoint(kHosts, c.env, c.endpoint, c.outpost, kLocalResolver);
    EXPECT_EQ(endpoint.target, c.target) << label;
    EXPECT_EQ(endpoint.verify_certificate, c.verify) << label;
  }
}

// With env local a host goes unverified only when no one else can answer for it, whether the
// local host setting or the user's endpoint names it.
TEST(ChooseEndpoint, LocalRuleOverHosts) {
  struct HostCase {
    std::string host;
    std::vector<std::string> addresses;  // what it resolves to
    bool verify;
    bool dials_addresses = false;  // the checked addresses, not the name resolved again
  };
  const HostCase cases[] = {
      {"dev.test", {"127.0.0.1"}, false, true},
      {"dev6.test", {"::1"}, false, true},
      {"both.test", {"127.0.0.1", "::1", "127.0.1.1"}, false, true},
      {"localhost", {"192.0.2.1"}, false},  // loopback by name: not looked up
      {"127.0.0.2", {}, false},
      {"mixed.test", {"127.0.0.1", "192.0.2.1"}, true},
      {"mixed6.test", {"::1", "2001:db8::1"}, true},
      {"remote.test", {"192.0.2.1"}, true},
      {"mapped.test", {"::ffff:127.0.0.1"}, true},
      {"nowhere.test", {}, true},
      {"192.0.2.1", {}, true},
      {"dev.test.evil.example", {"192.0.2.1"}, true},
  };
  for (const HostCase& c : cases) {
    Resolver resolve = FixedResolver({{c.host, c.addresses}});
    ControlplaneHosts hosts = kHosts;
    hosts.local = c.host;
    Endpoint builtin = ChooseEndpoint(hosts, "local", "", std::nullopt, resolve);
    EXPECT_EQ(builtin.target, c.host + ":9999");
    EXPECT_EQ(builtin.verify_certificate, c.verify) << c.host << " as the local host setting";
    Endpoint given = ChooseEndpoint(kHosts, "local", c.host + ":9999", std::nullopt, resolve);
    EXPECT_EQ(given.verify_certificate, c.verify) << c.host << " as the endpoint";
    const std::vector<std::string> dialled =
        c.dials_addresses ? c.addresses : std::vector<std::string>{};
    EXPECT_EQ(builtin.addresses, dialled) << c.host;
    EXPECT_EQ(given.addresses, dialled) << c.host;
  }
}

TEST(ChooseEndpoint, OnlyTheLocalRuleLooksHostsUp) {
  std::vector<std::string> asked;
  Resolver resolve = FixedResolver({}, &asked);
  for (const char* env : {"staging", "production", "nowhere"}) {
    EXPECT_TRUE(
        ChooseEndpoint(kHosts, env, "dev.test:1", std::nullopt, resolve).verify_certificate);
  }
  ChooseEndpoint(kHosts, "staging", "", "op1", resolve);
  EXPECT_TRUE(asked.empty());
  ChooseEndpoint(kHosts, "local", "", "op1", resolve);
  EXPECT_EQ(asked, std::vector<std::string>{"api-op1.stellarch.localhost"});
}

TEST(ResolveHost, NumericHostsAndNone) {
  EXPECT_EQ(ResolveHost("127.0.0.1"), std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(ResolveHost("::1"), std::vector<std::string>{"::1"});
  EXPECT_TRUE(ResolveHost("").empty());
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

TEST(EndpointPort, Table) {
  struct PortCase {
    std::string endpoint;
    std::string port;
  };
  const PortCase cases[] = {
      {"dev.test:9999", "9999"}, {"dev.test", "443"}, {"dev.test:", "443"}, {"127.0.0.1:1", "1"},
      {"[::1]:8443", "8443"},    {"[::1]", "443"},    {"::1", "443"},
  };
  for (const PortCase& c : cases) EXPECT_EQ(EndpointPort(c.endpoint), c.port) << c.endpoint;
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
