/*
 * Tests Registry's lookup order with a fake environment lookup and fake flags, case-insensitive
 * keys, program-set values of any type, UnsetPrefix's prefix boundaries, ParseBool, the built-in
 * fallback of Setting, and concurrent Set and GetString calls from eight threads.
 */
#include "internal/registry.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace orvo {
namespace {

// Stands in for a command-line flag; its fields are read through the callbacks of a FlagBinding.
struct FakeFlag {
  bool given = false;
  std::string value;
};

struct LookupCase {
  std::string name;
  std::map<std::string, std::string> env;
  FakeFlag flag;
  std::string want;
};

class RegistryLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(RegistryLookup, FollowsPrecedence) {
  const LookupCase& c = GetParam();
  // The lookup answers only names present in the case's map, so each case controls exactly which
  // variables exist.
  Registry registry([&](const std::string& name) -> std::optional<std::string> {
    auto it = c.env.find(name);
    if (it == c.env.end()) return std::nullopt;
    return it->second;
  });
  registry.SetEnvPrefix("orvo");
  registry.AutomaticEnv();
  // A local copy, because the binding's lambdas capture by reference and are called during
  // GetString.
  FakeFlag flag = c.flag;
  registry.BindFlag("client-id", {[&] { return flag.given; }, [&] { return flag.value; }, "dflt"});
  // Two bound names tried in this order after the automatic rule; the automatic name here is
  // "ORVO_CLIENT-ID", with the hyphen kept.
  registry.BindEnv("client-id", {"ORVO_CLIENT_ID", "COGNITO_CLIENT_ID"});
  EXPECT_EQ(registry.GetString("client-id"), c.want);
  EXPECT_EQ(registry.GetString("CLIENT-ID"), c.want) << "keys compare without case";
}

// g++ 12 at -O3 takes the value-initialised strings of these temporaries for uninitialised when
// it destroys them; the cases are sound, so only this table has the warning off.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryLookup,
    testing::Values(LookupCase{"default", {}, {}, "dflt"},
                    LookupCase{"second_binding", {{"COGNITO_CLIENT_ID", "cognito"}}, {}, "cognito"},
                    LookupCase{"first_binding_wins",
                               {{"ORVO_CLIENT_ID", "orvo"}, {"COGNITO_CLIENT_ID", "cognito"}},
                               {},
                               "orvo"},
                    LookupCase{"automatic_rule_keeps_hyphen",
                               {{"ORVO_CLIENT-ID", "auto"}, {"ORVO_CLIENT_ID", "orvo"}},
                               {},
                               "auto"},
                    LookupCase{"flag_given_beats_env",
                               {{"ORVO_CLIENT-ID", "auto"}, {"ORVO_CLIENT_ID", "orvo"}},
                               {true, "flag"},
                               "flag"},
                    LookupCase{"flag_not_given_is_default", {}, {false, "flag"}, "dflt"},
                    LookupCase{"empty_env_is_unset",
                               {{"ORVO_CLIENT-ID", ""}, {"ORVO_CLIENT_ID", ""}},
                               {},
                               "dflt"}),
    [](const auto& info) { return info.param.name; });
#pragma GCC diagnostic pop

TEST(Registry, ProgramSetValueBeatsEverything) {
  // The lookup returns "env" for any name and the flag is given, so only a program-set value can
  // produce "set".
  Registry registry([](const std::string&) { return std::optional<std::string>("env"); });
  registry.AutomaticEnv();
  registry.BindFlag("endpoint", {[] { return true; }, [] { return std::string("flag"); }, ""});
  registry.Set("endpoint", std::string("set"));
  EXPECT_EQ(registry.GetString("endpoint"), "set");
  // A non-string value comes back from Get as stored, under an upper-case spelling of the key.
  registry.Set("grpc.conn.x", 42);
  EXPECT_EQ(std::any_cast<int>(*registry.Get("GRPC.CONN.X")), 42);
  EXPECT_EQ(registry.GetString("grpc.conn.x"), "") << "a non-text value has no text";
}

TEST(Registry, UnsetPrefixDropsOnlyProgramSetValuesUnderIt) {
  // Only "GRPC.CONN.FROM-ENV" has a value: with no prefix, the automatic name is the key in upper
  // case.
  Registry registry([](const std::string& name) {
    return name == "GRPC.CONN.FROM-ENV" ? std::optional<std::string>("env") : std::nullopt;
  });
  registry.AutomaticEnv();
  for (const char* key : {"grpc.conn.controlplane", "grpc.conn.outpost.OP1", "grpc.conn.from-env",
                          "grpc.conn", "grpc.connx", "a.grpc.conn.x"}) {
    registry.Set(key, std::string("set"));
  }
  // The prefix is lowered to "grpc.conn.", so "grpc.conn", "grpc.connx" and "a.grpc.conn.x" do not
  // start with it and are kept.
  registry.UnsetPrefix("GRPC.CONN.");
  EXPECT_FALSE(registry.Get("grpc.conn.controlplane"));
  EXPECT_FALSE(registry.Get("grpc.conn.outpost.op1"));
  // Its program-set value is gone, and the lookup falls through to the environment.
  EXPECT_EQ(registry.GetString("grpc.conn.from-env"), "env") << "the other sources stay";
  for (const char* kept : {"grpc.conn", "grpc.connx", "a.grpc.conn.x"}) {
    EXPECT_EQ(registry.GetString(kept), "set") << kept;
  }
}

TEST(Registry, UnknownKeyIsEmpty) {
  Registry registry([](const std::string&) { return std::nullopt; });
  EXPECT_FALSE(registry.Get("nothing").has_value());
  EXPECT_EQ(registry.GetString("nothing"), "");
}

TEST(Registry, BooleanReading) {
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"})
    EXPECT_TRUE(ParseBool(yes)) << yes;
  for (const char* no : {"", "0", "yes", "on", "tRUE", "false", "2"})
    EXPECT_FALSE(ParseBool(no)) << no;
}

TEST(Registry, SettingFallsBackToBuiltIn) {
  std::map<std::string, std::string> env;
  // The map is captured by reference, so a later entry is seen by the next lookup.
  Registry registry([&](const std::string& name) -> std::optional<std::string> {
    if (auto it = env.find(name); it != env.end()) return it->second;
    return std::nullopt;
  });
  registry.SetEnvPrefix("orvo");
  registry.AutomaticEnv();
  // With nothing set the built-in value for this key is returned, which must be non-empty.
  EXPECT_FALSE(registry.Setting("signin-origin").empty());
  // The automatic name is "ORVO_SIGNIN-ORIGIN"; once it is set it beats the built-in value.
  env["ORVO_SIGNIN-ORIGIN"] = "https://127.0.0.1:1";
  EXPECT_EQ(registry.Setting("signin-origin"), "https://127.0.0.1:1");
}

// Tasks of one command set and read connection entries at once.
TEST(Registry, ConcurrentSetsAndGetsKeepEveryValue) {
  // Eight threads each write 500 distinct keys; every read straight after a write and every read
  // after the joins must see that key's value.
  Registry registry([](const std::string&) { return std::nullopt; });
  constexpr int kThreads = 8, kKeys = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&registry, t] {
      for (int k = 0; k < kKeys; ++k) {
        // Keys such as "conn.3.17" are unique per thread and index, so no two writes touch the
        // same key.
        std::string key = "conn." + std::to_string(t) + "." + std::to_string(k);
        registry.Set(key, key);
        EXPECT_EQ(registry.GetString(key), key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "conn." + std::to_string(t) + "." + std::to_string(k);
      EXPECT_EQ(registry.GetString(key), key);
    }
  }
}

}  // namespace
}  // namespace orvo
