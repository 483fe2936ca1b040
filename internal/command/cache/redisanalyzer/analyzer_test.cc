// The analyser against a real redis-server: the test seeds the keys, asks the server itself
// for each key's MEMORY USAGE, and compares the analyser's figures with the sums it makes.
#include "internal/command/cache/redisanalyzer/analyzer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "testing/matchers/error_text.h"
#include "testing/redis/redis_server.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

using testing_support::RedisServer;

// A key the test seeds, with its classification as the key shape defines it.
struct SeedKey {
  std::string name;
  std::string value;
  std::optional<std::pair<std::string, std::string>> parts;  // version hash, prefix
};

SeedKey Shop(std::string hash, std::string prefix, std::string rest, size_t value_size) {
  return {hash + "-" + prefix + rest, std::string(value_size, 'v'), std::pair{hash, prefix}};
}

SeedKey Foreign(std::string name, size_t value_size) {
  return {std::move(name), std::string(value_size, 'x'), std::nullopt};
}

// What the analyser must report for `seeded`, measured key by key on the server.
struct Expected {
  std::map<std::string, int64_t> version_count, version_size, instance_count, instance_size;
  std::map<std::string, int64_t> largest;
  std::vector<int64_t> sizes;  // of the matching keys, for the top list
  int64_t total_size = 0;
};

class AnalyzerTest : public ::testing::Test {
 protected:
  void Seed(const std::vector<SeedKey>& keys) {
    server_.Run({{"FLUSHALL"}});
    std::vector<std::vector<std::string>> sets;
    for (const SeedKey& key : keys) sets.push_back({"SET", key.name, key.value});
    server_.Run(sets);
  }

  Expected Measure(const std::vector<SeedKey>& keys) {
    Expected e;
    for (const SeedKey& key : keys) {
      if (!key.parts) continue;
      const auto& [hash, prefix] = *key.parts;
      const int64_t size = server_.Integer({"MEMORY", "USAGE", key.name});
      ++e.version_count[hash];
      ++e.instance_count[prefix];
      e.version_size[hash] += size;
      e.instance_size[prefix] += size;
      e.largest[prefix] = std::max(e.largest[prefix], size);
      e.sizes.push_back(size);
      e.total_size += size;
    }
    std::sort(e.sizes.rbegin(), e.sizes.rend());
    return e;
  }

  Analyzer MakeAnalyzer() { return Analyzer(RedisAddress{"127.0.0.1", server_.port()}); }

  RedisServer server_;
};

void ExpectFigures(const Analyzer& analyzer, const Expected& e, int64_t scanned) {
  EXPECT_EQ(analyzer.GetVersionKeyCount(), e.version_count);
  EXPECT_EQ(analyzer.GetVersionKeySize(), e.version_size);
  EXPECT_EQ(analyzer.GetInstanceKeyCount(), e.instance_count);
  EXPECT_EQ(analyzer.GetInstanceKeySize(), e.instance_size);
  for (const auto& [prefix, size] : e.largest) {
    EXPECT_EQ(analyzer.GetInstanceLargestKeySize(prefix), size) << prefix;
  }
  EXPECT_EQ(analyzer.TotalSize(), e.total_size);
  EXPECT_EQ(analyzer.TotalKeys(), scanned);
  EXPECT_EQ(analyzer.ProcessedKeys(), scanned);

  const std::vector<LargestKey> top = analyzer.GetTopLargestKeys();
  std::vector<int64_t> top_sizes;
  for (const LargestKey& key : top) top_sizes.push_back(key.Size);
  const size_t n = std::min<size_t>(5, e.sizes.size());
  EXPECT_EQ(top_sizes, std::vector<int64_t>(e.sizes.begin(), e.sizes.begin() + n));
}

TEST_F(AnalyzerTest, EmptyCacheHasNoFigures) {
  Seed({});
  Analyzer analyzer = MakeAnalyzer();
  analyzer.Analyze();
  ExpectFigures(analyzer, {}, 0);
  EXPECT_TRUE(analyzer.GetTopLargestKeys().empty());
}

TEST_F(AnalyzerTest, ClassifiesKeysByTheShopKeyShape) {
  const std::vector<SeedKey> keys = {
      Shop("0a1b2c3d", "Shop0001", "-cache:product-list", 10),
      Shop("0a1b2c3d", "Shop0001", "-cache:\x01tags\x01product-list", 300),
      Shop("0a1b2c3d", "shop0002", "x:some.key-name-0123456789abcdef0123456789abcdef", 2000),
      Shop("ffffffff", "Shop0001", "::a:b:c", 40),
      Shop("ffffffff", "ZZZZZZZZ", "\xff\xfe binary:key", 70),
      // Not of the shape: upper case in the hash, a newline before the colon, too short a
      // prefix, a tail that is no key name, nothing between the prefix and the colon.
      Foreign("0A1b2c3d-Shop0001-cache:product-list", 50),
      Foreign("0a1b2c3d-Shop0001-cache\n:product-list", 50),
      Foreign("0a1b2c3d-Shop001:product-list", 50),
      Foreign("0a1b2c3d-Shop0001-cache:product_list", 50),
      Foreign("0a1b2c3d-Shop0001:product-list", 50),
      Foreign("0a1b2c3d-Shop0001-cache:product-list-0123", 50),
      Foreign("session:abc", 50),
  };
  Seed(keys);
  Analyzer analyzer = MakeAnalyzer();
  analyzer.Analyze();
  ExpectFigures(analyzer, Measure(keys), static_cast<int64_t>(keys.size()));
  EXPECT_EQ(
      analyzer.GetTopLargestKeys().front(),
      (LargestKey{keys[2].name, "shop0002", server_.Integer({"MEMORY", "USAGE", keys[2].name})}));
}

TEST_F(AnalyzerTest, TopListHoldsTheFiveLargestWhenSizesTie) {
  // Seven keys of one size and two smaller: the top five are five of the seven.
  std::vector<SeedKey> keys;
  for (int i = 0; i < 7; ++i) {
    keys.push_back(Shop("aaaaaaaa", "tie0000" + std::to_string(i), "-x:k", 500));
  }
  keys.push_back(Shop("aaaaaaaa", "small001", "-x:k", 5));
  keys.push_back(Shop("aaaaaaaa", "small002", "-x:k", 6));
  Seed(keys);
  Analyzer analyzer = MakeAnalyzer();
  analyzer.Analyze();
  ExpectFigures(analyzer, Measure(keys), static_cast<int64_t>(keys.size()));
  for (const LargestKey& key : analyzer.GetTopLargestKeys()) {
    EXPECT_THAT(key.Prefix, ::testing::StartsWith("tie")) << key.Name;
    EXPECT_EQ(key.Name, "aaaaaaaa-" + key.Prefix + "-x:k");
  }
}

TEST_F(AnalyzerTest, CountsThousandsOfKeysOfManyVersionsAndInstances) {
  std::vector<SeedKey> keys;
  const std::vector<std::string> hashes = {"00000000", "12345678", "abcdef01", "deadbeef"};
  for (int i = 0; i < 5000; ++i) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "inst%04d", i % 37);
    keys.push_back(Shop(hashes[i % hashes.size()], prefix, "-p" + std::to_string(i) + ":key",
                        static_cast<size_t>(1 + (i * 7919) % 3000)));
    if (i % 10 == 0) keys.push_back(Foreign("other:" + std::to_string(i), 20));
  }
  Seed(keys);
  Analyzer analyzer = MakeAnalyzer();
  analyzer.Analyze();
  ExpectFigures(analyzer, Measure(keys), static_cast<int64_t>(keys.size()));
}

TEST_F(AnalyzerTest, KeysWhoseSizeIsRefusedCountButAddNoSize) {
  const std::vector<SeedKey> sized = {Shop("11111111", "Sized001", "-c:k", 100),
                                      Shop("11111111", "Shared01", "-c:k", 200)};
  const std::vector<SeedKey> refused = {Shop("22222222", "Refused1", "-c:k", 100),
                                        Shop("22222222", "Shared01", "-c:k", 900)};
  std::vector<SeedKey> all = sized;
  all.insert(all.end(), refused.begin(), refused.end());
  Seed(all);
  Expected e = Measure(sized);
  // The server sizes only the keys of version 11111111 for the analyser's user.
  server_.Run({{"ACL", "SETUSER", "default", "resetkeys", "~11111111-*"}});
  e.version_count["22222222"] = 2;
  e.instance_count["Refused1"] = 1;
  e.instance_count["Shared01"] = 2;

  Analyzer analyzer = MakeAnalyzer();
  analyzer.Analyze();
  ExpectFigures(analyzer, e, 4);
  EXPECT_FALSE(analyzer.GetVersionKeySize().contains("22222222"));
  EXPECT_EQ(analyzer.GetInstanceLargestKeySize("Refused1"), std::nullopt);
}

TEST_F(AnalyzerTest, WorkersTheCacheTurnsAwayCountTheirKeysWithoutSize) {
  std::vector<SeedKey> keys;
  for (int i = 0; i < 200; ++i)
    keys.push_back(Shop("33333333", "Crowded1", std::to_string(i) + ":k", 10));
  Seed(keys);
  // Room for the test's client and the scan only: every worker's connection is answered with
  // an error and closed.
  server_.Run({{"CONFIG", "SET", "maxclients", "2"}});
  Analyzer analyzer = MakeAnalyzer();
  analyzer.Analyze();
  server_.Run({{"CONFIG", "SET", "maxclients", "10000"}});
  Expected e;
  e.version_count["33333333"] = 200;
  e.instance_count["Crowded1"] = 200;
  ExpectFigures(analyzer, e, 200);
}

TEST_F(AnalyzerTest, RefusedScanFailsTheAnalysis) {
  Seed({Shop("11111111", "Shop0001", "-c:k", 10)});
  server_.Run({{"ACL", "SETUSER", "default", "-scan"}});
  Analyzer analyzer = MakeAnalyzer();
  EXPECT_THAT([&] { analyzer.Analyze(); },
              testing_support::ThrowsErrorText(::testing::StartsWith(
                  "get keys from cache: NOPERM this user has no permissions to run the 'scan'")));
  EXPECT_TRUE(analyzer.GetVersionKeyCount().empty());
  EXPECT_EQ(analyzer.ProcessedKeys(), 0);
}

TEST_F(AnalyzerTest, CacheThatStopsAnsweringFailsTheAnalysisInsteadOfHanging) {
  Seed({Shop("11111111", "Shop0001", "-c:k", 10)});
  // Longer than a request may wait for its answer; the server goes with the test.
  server_.Run({{"CLIENT", "PAUSE", "4000", "ALL"}});
  Analyzer analyzer = MakeAnalyzer();
  EXPECT_THAT([&] { analyzer.Analyze(); },
              testing_support::ThrowsErrorText("get keys from cache: i/o timeout"));
}

TEST(AnalyzerNoServerTest, UnreachableCacheFailsTheAnalysis) {
  // A port nothing listens on: the server of a test that has ended.
  std::string port;
  { port = RedisServer().port(); }
  Analyzer analyzer(RedisAddress{"127.0.0.1", port});
  EXPECT_THAT([&] { analyzer.Analyze(); },
              testing_support::ThrowsErrorText("get keys from cache: dial 127.0.0.1:" + port +
                                               ": Connection refused"));
  Analyzer bad_port(RedisAddress{"127.0.0.1", "redis"});
  EXPECT_THAT([&] { bad_port.Analyze(); },
              testing_support::ThrowsErrorText(
                  "get keys from cache: dial 127.0.0.1:redis: invalid port \"redis\""));
}

}  // namespace
}  // namespace orvo::command::cachecmd::redisanalyzer
