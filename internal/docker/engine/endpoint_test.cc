/*
 * Checks endpoint parsing and its three renderings, plus the image-reference checks, with
 * table-driven cases. Each row's input goes through the function under test, and every derived
 * field or text is compared with the input appended to the failure message, so a failing row can
 * be found. The zone rows also feed Describe's output back through ParseDockerHost and require the
 * same host, zone and port, which keeps the writing and reading rules inverse to each other.
 * Rejections must quote the value and give a reason phrase. The environment rows answer lookups
 * from a map through the callback.
 */
#include "internal/docker/engine/endpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "internal/docker/engine/reference.h"
#include "internal/error.h"

namespace orvo::docker::engine {
namespace {

using ::testing::HasSubstr;

// Each row gives the input, the tls flag passed in, and the expected socket path, host, port and
// Host header; an empty unix_path marks a TCP row.
TEST(ParseDockerHost, AcceptsUnixAndTcpForms) {
  struct Case {
    std::string docker_host;
    bool tls;
    std::string unix_path, host, port, host_header;
  };
  for (const Case& c : {
           Case{"unix:///var/run/docker.sock", false, "/var/run/docker.sock", "", "", "localhost"},
           Case{"unix:///tmp/a b/d.sock", true, "/tmp/a b/d.sock", "", "", "localhost"},
           Case{"tcp://127.0.0.1:2375", false, "", "127.0.0.1", "2375", "127.0.0.1:2375"},
           Case{"tcp://engine.example:1234/", false, "", "engine.example", "1234",
                "engine.example:1234"},
           Case{"tcp://engine.example", false, "", "engine.example", "2375", "engine.example:2375"},
           Case{"tcp://engine.example", true, "", "engine.example", "2376", "engine.example:2376"},
           Case{"tcp://[::1]:2376", true, "", "::1", "2376", "[::1]:2376"},
           Case{"tcp://[fe80::1]", false, "", "fe80::1", "2375", "[fe80::1]:2375"},
       }) {
    Endpoint endpoint = ParseDockerHost(c.docker_host, c.tls);
    EXPECT_EQ(endpoint.unix_path, c.unix_path) << c.docker_host;
    EXPECT_EQ(endpoint.host, c.host) << c.docker_host;
    EXPECT_EQ(endpoint.port, c.port) << c.docker_host;
    // TLS is expected only for a TCP row that asks for it: the second Unix row passes true yet
    // expects tls false.
    EXPECT_EQ(endpoint.tls, c.tls && c.unix_path.empty()) << c.docker_host;
    EXPECT_EQ(HostHeader(endpoint), c.host_header) << c.docker_host;
  }
}

// The zone is kept apart from host. The resolver sees "address%zone", the Host header drops the
// zone, and Describe writes it back so that it parses to the same endpoint.
TEST(ParseDockerHost, AZoneGoesToTheResolverOnlyAndReadsBack) {
  struct Case {
    std::string docker_host, zone, resolver_host, host_header, described;
  };
  // Traced delimiter rule: in "[::1%2525x]" the "%25" is the delimiter, so the zone is "25x", and
  // Describe writes it back as "%2525x" because it begins with "25". A bare "[::1%25]" has nothing
  // after the "%25", so its zone is "25". In "[::1%25%41]" the zone is "%41", left undecoded.
  for (const Case& c : {
           Case{"tcp://[fe80::1%eth0]:2376", "eth0", "fe80::1%eth0", "[fe80::1]:2376",
                "tcp://[fe80::1%eth0]:2376"},
           Case{"tcp://[::1%1]", "1", "::1%1", "[::1]:2375", "tcp://[::1%1]:2375"},
           // RFC 6874 writes the "%" as "%25"; a zone that begins with "25" is written so.
           Case{"tcp://[fe80::1%25eth0]:2376", "eth0", "fe80::1%eth0", "[fe80::1]:2376",
                "tcp://[fe80::1%eth0]:2376"},
           Case{"tcp://[::1%2525x]:5", "25x", "::1%25x", "[::1]:5", "tcp://[::1%2525x]:5"},
           Case{"tcp://[::1%251]", "1", "::1%1", "[::1]:2375", "tcp://[::1%1]:2375"},
           Case{"tcp://[::1%253]", "3", "::1%3", "[::1]:2375", "tcp://[::1%3]:2375"},
           Case{"tcp://[::1%25]", "25", "::1%25", "[::1]:2375", "tcp://[::1%2525]:2375"},
           Case{"tcp://[::1%25%41]", "%41", "::1%%41", "[::1]:2375", "tcp://[::1%%41]:2375"},
           Case{"tcp://[::1]", "", "::1", "[::1]:2375", "tcp://[::1]:2375"},
       }) {
    Endpoint endpoint = ParseDockerHost(c.docker_host, false);
    EXPECT_EQ(endpoint.zone, c.zone) << c.docker_host;
    EXPECT_EQ(ResolverHost(endpoint), c.resolver_host) << c.docker_host;
    EXPECT_EQ(HostHeader(endpoint), c.host_header) << c.docker_host;
    EXPECT_EQ(Describe(endpoint), c.described) << c.docker_host;
    // Describe always writes the port, so the reparse never depends on the port default.
    Endpoint again = ParseDockerHost(Describe(endpoint), false);
    EXPECT_EQ(again.host, endpoint.host) << c.docker_host;
    EXPECT_EQ(again.zone, endpoint.zone) << c.docker_host;
    EXPECT_EQ(again.port, endpoint.port) << c.docker_host;
  }
}

// Every row must throw orvo::Error whose text quotes the whole value after DOCKER_HOST and
// contains the row's reason phrase; a row that parses records a failure instead.
TEST(ParseDockerHost, RejectsMalformedValuesNamingThem) {
  struct Case {
    std::string docker_host, why;
  };
  for (const Case& c : {
           // The port rows bound the number: 0 and 65536 fail, as do letters and digits followed
           // by junk such as "23x". Brackets must hold an IPv6 address, so an IPv4 address, a
           // name, a bare zone or nested brackets inside them all fail.
           Case{"/var/run/docker.sock", "not a unix:// or tcp:// address"},
           Case{"http://127.0.0.1:2375", "not a unix:// or tcp:// address"},
           Case{"ssh://user@host", "not a unix:// or tcp:// address"},
           Case{"unix://", "not absolute"},
           Case{"unix://relative.sock", "not absolute"},
           Case{"tcp://", "no host"},
           Case{"tcp://:2375", "no host"},
           Case{"tcp://host:", "empty port"},
           Case{"tcp://host:port", "invalid port"},
           Case{"tcp://host:0", "invalid port"},
           Case{"tcp://host:65536", "invalid port"},
           Case{"tcp://host:23x", "invalid port"},
           Case{"tcp://::1:2375", "an IPv6 address needs brackets"},
           Case{"tcp://[::1", "unclosed"},
           Case{"tcp://[::1]x", "junk after the address"},
           Case{"tcp://[[x]:5", "brackets hold no IPv6 address"},
           Case{"tcp://[[::1]]:5", "brackets hold no IPv6 address"},
           Case{"tcp://[127.0.0.1]:5", "brackets hold no IPv6 address"},
           Case{"tcp://[engine.example]", "brackets hold no IPv6 address"},
           Case{"tcp://[::1]]:5", "junk after the address"},
           Case{"tcp://x]:5", "a bracket outside an IPv6 address"},
           Case{"tcp://x[:5", "a bracket outside an IPv6 address"},
           Case{"tcp://host:5]", "a bracket outside an IPv6 address"},
           Case{"tcp://[::1]:", "empty port"},
           Case{"tcp://[::1%]:5", "an empty zone after the IPv6 address"},
           Case{"tcp://[%eth0]:5", "brackets hold no IPv6 address"},
           Case{"tcp://[%]:5", "brackets hold no IPv6 address"},
           Case{"tcp://[127.0.0.1%eth0]:5", "brackets hold no IPv6 address"},
           Case{"tcp://[fe80::1%eth0", "unclosed"},
           Case{"tcp://fe80::1%eth0", "an IPv6 address needs brackets"},
           Case{"tcp://host:2375/path", "no path, query or user"},
           Case{"tcp://user@host:2375", "no path, query or user"},
       }) {
    try {
      ParseDockerHost(c.docker_host, false);
      ADD_FAILURE() << c.docker_host << " was accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("DOCKER_HOST \"" + c.docker_host + "\": ")) << c.docker_host;
      EXPECT_THAT(e.what(), HasSubstr(c.why)) << c.docker_host;
    }
  }
}

// An unset or empty DOCKER_HOST gives the default socket. TLS needs a TCP host and a non-empty
// DOCKER_TLS_VERIFY, so "0" still turns it on, and the last row's port 2376 shows the flag
// reaching the port default. The certificate directory is DOCKER_CERT_PATH when set, else HOME's
// .docker.
TEST(EndpointFromEnvironment, DefaultsAndTlsSettings) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string described;
    bool tls;
    std::string cert_path;
  };
  for (const Case& c : {
           Case{{}, "unix:///var/run/docker.sock", false, ""},
           Case{{{"DOCKER_HOST", ""}}, "unix:///var/run/docker.sock", false, ""},
           Case{{{"DOCKER_HOST", "unix:///tmp/x.sock"}, {"DOCKER_TLS_VERIFY", "1"}},
                "unix:///tmp/x.sock",
                false,
                ""},
           Case{{{"DOCKER_HOST", "tcp://h:1"}, {"DOCKER_TLS_VERIFY", ""}}, "tcp://h:1", false, ""},
           Case{{{"DOCKER_HOST", "tcp://h:1"}, {"DOCKER_TLS_VERIFY", "1"}, {"HOME", "/home/u"}},
                "tcp://h:1",
                true,
                "/home/u/.docker"},
           Case{{{"DOCKER_HOST", "tcp://h"},
                 {"DOCKER_TLS_VERIFY", "0"},
                 {"DOCKER_CERT_PATH", "/certs"},
                 {"HOME", "/home/u"}},
                "tcp://h:2376",
                true,
                "/certs"},
       }) {
    // The lookup answers from the row's map and returns nullopt for an absent name, so an empty
    // value and an unset variable are told apart.
    Endpoint endpoint =
        EndpointFromEnvironment([&](const char* name) -> std::optional<std::string> {
          auto found = c.environment.find(name);
          if (found == c.environment.end()) return std::nullopt;
          return found->second;
        });
    EXPECT_EQ(Describe(endpoint), c.described);
    EXPECT_EQ(endpoint.tls, c.tls) << c.described;
    EXPECT_EQ(endpoint.cert_path, c.cert_path) << c.described;
  }
}

// A colon counts as a tag only after the last "/", so a registry's port stays in the image. No tag
// gives "latest", and a digest after "@" wins over any tag, as in "redis:7@sha256:abcd".
TEST(SplitReference, SeparatesRepositoryFromTagOrDigest) {
  struct Case {
    std::string reference, image, tag;
  };
  for (const Case& c : {
           Case{"redis", "redis", "latest"},
           Case{"redis:7.4.1", "redis", "7.4.1"},
           Case{"library/mysql:8.0", "library/mysql", "8.0"},
           Case{"127.0.0.1:5000/tools/redis", "127.0.0.1:5000/tools/redis", "latest"},
           Case{"127.0.0.1:5000/tools/redis:7", "127.0.0.1:5000/tools/redis", "7"},
           Case{"registry.example:443/a/b:c", "registry.example:443/a/b", "c"},
           Case{"redis@sha256:abcd", "redis", "sha256:abcd"},
           Case{"redis:7@sha256:abcd", "redis", "sha256:abcd"},
           Case{"localhost:5000/redis@sha256:ab", "localhost:5000/redis", "sha256:ab"},
       }) {
    PullTarget target = SplitReference(c.reference);
    EXPECT_EQ(target.image, c.image) << c.reference;
    EXPECT_EQ(target.tag, c.tag) << c.reference;
  }
}

// Dots inside names pass ("redis:1..2", "a/..b"), but "." or ".." as a whole path segment fails,
// as do an empty input, a space, "?", "#", "%" and a newline. Container ids also fail with "/" or
// ":".
TEST(CheckReference, RefusesWhatWouldChangeTheRequest) {
  for (const std::string good :
       {"redis:7", "127.0.0.1:5000/a/b@sha256:00ff", "a_b-c.d", "redis:1..2", "a/..b"}) {
    EXPECT_NO_THROW(CheckReference(good)) << good;
  }
  for (const std::string bad : {"", "a?b", "a b", "a#b", "a%2Fb", "../../containers/x", "a/../../x",
                                "a/.", "./a", "a\nb"}) {
    EXPECT_THROW(CheckReference(bad), Error) << bad;
  }
  EXPECT_NO_THROW(CheckContainerId("0123abcdef"));
  for (const std::string bad : {"", "a/b", "a:b", "x?y", "..", "."}) {
    EXPECT_THROW(CheckContainerId(bad), Error) << bad;
  }
}

}  // namespace
}  // namespace orvo::docker::engine
