// The environment of a local run: merging, secret references and the verbose listing's masks,
// with secrets resolved against testing/fakeaws.
#include "internal/command/project/run_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/error.h"
#include "testing/fakeaws/fakeaws.h"
#include "testing/matchers/error_text.h"

namespace orvo::command::projectcmd {
namespace {

using nlohmann::json;
using ::orvo::testing_support::ThrowsErrorText;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// "EMPTY" has no "=" and gets an empty value, and "EQ=a=b" splits only at its first "=". A, first
// set by the process, keeps slot 1 but takes the local value; B from the container is appended at
// the end.
TEST(BuildEnv, TheStrongestSourceWins) {
  auto merged =
      BuildEnv({EntriesFromList({"PATH=/bin", "A=process", "EMPTY", "EQ=a=b"}, EnvSource::kProcess),
                EntriesFromList({"A=container", "B=container"}, EnvSource::kContainer),
                EntriesFromMap({{"A", "local"}}, EnvSource::kLocal)});
  std::vector<std::string> texts;
  for (const EnvEntry& e : merged) texts.push_back(e.name + "=" + e.value);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"PATH=/bin", "A=local", "EMPTY=", "EQ=a=b", "B=container"}));
  // merged[1] is A, and its source follows the entry that won, not the one that set its position.
  EXPECT_EQ(merged[1].source, EnvSource::kLocal);
}

// Each case traces the colon split: fewer than eight parts, or a key, stage and id that are all
// empty, leave the whole reference as the identifier.
TEST(ParseSecretReference, Forms) {
  const std::string arn = "arn:aws:secretsmanager:eu-central-1:123456789012:secret:db-AbCd";
  struct Case {
    std::string reference;
    SecretReference want;
  };
  // arn + ":" gives an empty eighth part and nothing else, so the identifier keeps its trailing
  // colon. arn + ":password::" gives a ninth part ":", which splits into an empty stage and an
  // empty id.
  for (const Case& c : {
           Case{"plain-name", {"plain-name", "", "", ""}},
           Case{arn, {arn, "", "", ""}},
           Case{arn + ":", {arn + ":", "", "", ""}},
           Case{arn + ":password", {arn, "password", "", ""}},
           Case{arn + ":password::", {arn, "password", "", ""}},
           Case{arn + ":password:AWSPREVIOUS:", {arn, "password", "AWSPREVIOUS", ""}},
           Case{arn + "::AWSPREVIOUS:", {arn, "", "AWSPREVIOUS", ""}},
           Case{arn + ":password::v-1", {arn, "password", "", "v-1"}},
       }) {
    SecretReference got = ParseSecretReference(c.reference);
    EXPECT_EQ(got.secret_id, c.want.secret_id) << c.reference;
    EXPECT_EQ(got.json_key, c.want.json_key) << c.reference;
    EXPECT_EQ(got.version_stage, c.want.version_stage) << c.reference;
    EXPECT_EQ(got.version_id, c.want.version_id) << c.reference;
  }
}

// Only kProcess entries are masked by name; the same API_KEY is shown when it comes from the
// container or local_env, and DB_URL is masked only because its source is kSecret.
TEST(MaskedInListing, SecretsAndSecretLookingInheritedNames) {
  struct Case {
    EnvEntry entry;
    bool masked;
  };
  for (const Case& c : {
           Case{{"DB_URL", "x", EnvSource::kSecret}, true},
           Case{{"GITHUB_TOKEN", "x", EnvSource::kProcess}, true},
           Case{{"aws_secret_access_key", "x", EnvSource::kProcess}, true},
           Case{{"MY_PASSWD", "x", EnvSource::kProcess}, true},
           Case{{"GOOGLE_APPLICATION_CREDENTIALS", "x", EnvSource::kProcess}, true},
           Case{{"HOME", "x", EnvSource::kProcess}, false},
           Case{{"API_KEY", "x", EnvSource::kContainer}, false},
           Case{{"API_KEY", "x", EnvSource::kLocal}, false},
       }) {
    EXPECT_EQ(MaskedInListing(c.entry), c.masked) << c.entry.name;
  }
  // Only these two exact names are left out of the inherited layer.
  EXPECT_TRUE(IsToolSecret("ORVO_CLIENT_SECRET"));
  EXPECT_TRUE(IsToolSecret("COGNITO_CLIENT_SECRET"));
  EXPECT_FALSE(IsToolSecret("ORVO_CLIENT_ID"));
}

// Each ARN is a key into the fake's secret store below, and each one serves a separate failure or
// success case.
const std::string kArn = "arn:aws:secretsmanager:eu-central-1:123456789012:secret:db-AbCd";
const std::string kNumbersArn = "arn:aws:secretsmanager:eu-central-1:123456789012:secret:num-1";
const std::string kNotJsonArn = "arn:aws:secretsmanager:eu-central-1:123456789012:secret:txt-1";
const std::string kNulArn = "arn:aws:secretsmanager:eu-central-1:123456789012:secret:nul-1";

class ResolveEnvTest : public ::testing::Test {
 protected:
  // The config gives the fake's url under AWS_ENDPOINT_URL, and its static credentials match the
  // fake's "keys" table.
  aws::SecretsManager Secrets() const {
    return aws::SecretsManager(
        aws::Config{"eu-central-1",
                    aws::StaticCredentialsProvider({"AKIDPROJECT", "project-secret", ""}),
                    {{"AWS_ENDPOINT_URL", fake_.url()}}});
  }

  // kArn holds two version stages, so a VersionStage request gets a different text. kNumbersArn
  // has a non-string member, and kNotJsonArn is not JSON at all. "nul" is built with an explicit
  // length of 9 (4 + 1 + 4 bytes), so the bytes after the NUL stay in the string. kNulArn carries
  // its NUL as a JSON escape, which appears only once the JSON is parsed.
  fakeaws::FakeAws fake_{{{"keys", {{"AKIDPROJECT", {{"secret", "project-secret"}}}}},
                          {"secrets",
                           {{kArn,
                             {{"AWSCURRENT", R"({"password": "hunter2", "user": "app"})"},
                              {"AWSPREVIOUS", R"({"password": "old-one"})"}}},
                            {"plain", "plain-secret-text"},
                            {kNumbersArn, R"({"port": 3306, "password": "p4ss"})"},
                            {kNotJsonArn, "not-json p4ss"},
                            {"nul", std::string("p4ss\0tail", 9)},
                            {kNulArn, R"({"password": "p4ss\u0000tail"})"}}}}};
};

// The entry texts name=value of `env`.
std::vector<std::string> Texts(const std::vector<EnvEntry>& env) {
  std::vector<std::string> texts;
  for (const EnvEntry& e : env) texts.push_back(e.name + "=" + e.value);
  return texts;
}

// The container's name/value pair is read as one text, so a name holding "=" moves its tail into
// the value.
TEST_F(ResolveEnvTest, EachEntryIsTheTextNameEqualsValueSplitAtItsFirstEquals) {
  struct Case {
    json variable;
    std::string name, value;
  };
  for (const Case& c : {
           // An absent, empty or null name all give an empty name. A name "A=B" with value "1"
           // becomes the text "A=B=1", which splits into A and "B=1".
           Case{{{"value", "1"}}, "", "1"},
           Case{{{"name", ""}, {"value", "1"}}, "", "1"},
           Case{{{"name", nullptr}, {"value", "1"}}, "", "1"},
           Case{{{"name", "A=B"}, {"value", "1"}}, "A", "B=1"},
           Case{{{"name", "A"}}, "A", ""},
           Case{{{"name", "A"}, {"value", nullptr}}, "A", ""},
           Case{{{"name", "A"}, {"value", "x=y"}}, "A", "x=y"},
       }) {
    // Another container's entries are not read.
    json definition = {{"containerDefinitions",
                        {{{"name", "other"}, {"environment", 5}, {"secrets", {"S"}}},
                         {{"name", "api"}, {"environment", {c.variable}}}}}};
    // Exactly one entry per case, which also shows that the other container's entries added none.
    std::vector<EnvEntry> env = ResolveEnv(definition, "api", Secrets());
    ASSERT_EQ(env.size(), 1u) << c.variable;
    EXPECT_EQ(env[0].name, c.name) << c.variable;
    EXPECT_EQ(env[0].value, c.value) << c.variable;
    EXPECT_EQ(env[0].source, EnvSource::kContainer) << c.variable;
  }
  // Secrets the same.
  json definition = {{"containerDefinitions",
                      {{{"name", "api"},
                        {"secrets",
                         {{{"valueFrom", "plain"}},
                          {{"name", ""}, {"valueFrom", "plain"}},
                          {{"name", "A=B"}, {"valueFrom", "plain"}}}}}}}};
  std::vector<EnvEntry> env = ResolveEnv(definition, "api", Secrets());
  // The secret named "A=B" becomes "A=B=plain-secret-text" and splits like a variable; only its
  // source differs.
  EXPECT_EQ(Texts(env), (std::vector<std::string>{"=plain-secret-text", "=plain-secret-text",
                                                  "A=B=plain-secret-text"}));
  EXPECT_EQ(env[2].name, "A");
  EXPECT_EQ(env[2].source, EnvSource::kSecret);
}

// Every refusal happens while both lists are being checked, so the fake must see no GetSecretValue
// request at all.
TEST_F(ResolveEnvTest, EntriesOfAnotherShapeAreRefusedBeforeAnySecretIsFetched) {
  const json good_variable = {{"name", "MODE"}, {"value", "web"}};
  const json good_secret = {{"name", "S"}, {"valueFrom", "plain"}};
  // A null argument leaves that key out of the container, so each case sets only the lists it
  // needs.
  auto with = [&](json environment, json secrets) {
    json api = {{"name", "api"}};
    if (!environment.is_null()) api["environment"] = std::move(environment);
    if (!secrets.is_null()) api["secrets"] = std::move(secrets);
    return json{{"containerDefinitions", {api}}};
  };
  // Explicit lengths keep the bytes after each NUL, which a plain literal would drop.
  const std::string nul_name("A\0B", 3), nul_value("web\0x", 5);
  struct Case {
    json definition;
    std::string error;
  };
  for (const Case& c : {
           // The environment list is checked first, so each environment case fails even though its
           // secret list is well formed. An object in place of a list is "not a list", while a
           // string inside the list is a malformed entry.
           Case{with(5, {good_secret}), "container \"api\": environment is not a list"},
           Case{with({{"name", "A"}, {"value", "1"}}, {good_secret}),
                "container \"api\": environment is not a list"},
           Case{with({good_variable, "A=1"}, {good_secret}),
                "container \"api\": environment entry 2 is malformed"},
           Case{with({good_variable, good_variable, {{"name", 1}, {"value", "1"}}}, {good_secret}),
                "container \"api\": environment entry 3 is malformed"},
           Case{with({{{"name", "A"}, {"value", 1}}}, {good_secret}),
                "container \"api\": environment entry 1 is malformed"},
           Case{with({{{"name", nul_name}, {"value", "1"}}}, {good_secret}),
                "container \"api\": environment entry 1 holds a NUL byte"},
           Case{with({good_variable, {{"name", "A"}, {"value", nul_value}}}, {good_secret}),
                "container \"api\": environment entry 2 holds a NUL byte"},
           Case{with({good_variable}, {{"name", "S"}, {"valueFrom", "plain"}}),
                "container \"api\": secrets is not a list"},
           Case{with({good_variable}, {good_secret, "S"}),
                "container \"api\": secret 2 is malformed"},
           Case{with({good_variable}, {good_secret, {{"name", "S"}, {"valueFrom", {"a"}}}}),
                "container \"api\": secret 2 is malformed"},
           Case{with({good_variable}, {good_secret, {{"name", 7}, {"valueFrom", "plain"}}}),
                "container \"api\": secret 2 is malformed"},
           Case{with({good_variable}, {good_secret, {{"name", nul_name}, {"valueFrom", "plain"}}}),
                "container \"api\": secret 2 holds a NUL byte"},
       }) {
    // Each case gets a fresh ResolveEnv call against the same fake, so the request check after the
    // loop covers every case.
    EXPECT_THAT([&] { ResolveEnv(c.definition, "api", Secrets()); }, ThrowsErrorText(c.error))
        << c.definition;
  }
  // No case reached the fetch stage.
  EXPECT_TRUE(fake_.Requests("GetSecretValue").empty());
}

// Both of the container's variables come out before its three secrets, in the definition's order,
// and the other container's WRONG is never read.
TEST_F(ResolveEnvTest, EnvironmentThenSecrets) {
  json definition = {
      {"containerDefinitions",
       {{{"name", "other"}, {"environment", {{{"name", "WRONG"}, {"value", "1"}}}}},
        {{"name", "api"},
         {"environment", {{{"name", "MODE"}, {"value", "web"}}, {{"name", "NO_VALUE"}}}},
         {"secrets",
          {{{"name", "DB_PASSWORD"}, {"valueFrom", kArn + ":password::"}},
           {{"name", "OLD_PASSWORD"}, {"valueFrom", kArn + ":password:AWSPREVIOUS:"}},
           {{"name", "WHOLE"}, {"valueFrom", "plain"}}}}}}}};
  std::vector<EnvEntry> env = ResolveEnv(definition, "api", Secrets());
  // NO_VALUE has no value member and comes out empty; the two kArn secrets select different stages
  // of the same stored secret.
  EXPECT_EQ(Texts(env),
            (std::vector<std::string>{"MODE=web", "NO_VALUE=", "DB_PASSWORD=hunter2",
                                      "OLD_PASSWORD=old-one", "WHOLE=plain-secret-text"}));
  EXPECT_EQ(env[2].source, EnvSource::kSecret);
  EXPECT_EQ(env[0].source, EnvSource::kContainer);
  auto requests = fake_.Requests("GetSecretValue");
  ASSERT_EQ(requests.size(), 3u);
  // Empty stage and id fields are left out of the request, so ":password::" sends only the
  // SecretId; the key is applied locally to the returned text.
  EXPECT_EQ(requests[0]["params"], json({{"SecretId", kArn}}));
  EXPECT_EQ(requests[1]["params"], json({{"SecretId", kArn}, {"VersionStage", "AWSPREVIOUS"}}));
}

// Each failure message must name the secret and its reference, never a fragment of any stored
// value.
TEST_F(ResolveEnvTest, Failures) {
  auto with_secret = [](const std::string& reference) {
    return json{{"containerDefinitions",
                 {{{"name", "api"}, {"secrets", {{{"name", "S"}, {"valueFrom", reference}}}}}}}};
  };
  struct Case {
    json definition;
    std::string error;
  };
  for (const Case& c : {
           // An empty definition list finds no container. "missing" is absent from the fake's
           // store, and the service's ResourceNotFoundException reaches the message through each
           // step's prefix.
           Case{json{{"containerDefinitions", json::array()}},
                "container \"api\" not found in task definition"},
           Case{with_secret("missing"),
                "resolve secret \"S\" (missing): secrets manager get secret value: Secrets "
                "Manager GetSecretValue: ResourceNotFoundException"},
           Case{
               with_secret(kArn + ":nokey"),
               "resolve secret \"S\" (" + kArn + ":nokey): key \"nokey\" not found in secret JSON"},
           Case{with_secret(kNumbersArn + ":password"),
                "resolve secret \"S\" (" + kNumbersArn +
                    ":password): parse secret JSON for key \"password\": "},
           Case{with_secret(kNotJsonArn + ":password"), "parse secret JSON for key \"password\": "},
           // The child's environment could not carry it.
           Case{with_secret("nul"), "resolve secret \"S\" (nul): the value holds a NUL byte"},
           Case{with_secret(kNulArn + ":password"),
                "resolve secret \"S\" (" + kNulArn + ":password): the value holds a NUL byte"},
           // An absent reference is an empty one, which the service refuses.
           Case{json{{"containerDefinitions", {{{"name", "api"}, {"secrets", {{{"name", "S"}}}}}}}},
                "resolve secret \"S\" (): secrets manager get secret value: "},
       }) {
    // The Not(HasSubstr) checks cover the stored values of every secret used here, so no error
    // text may carry any part of them.
    EXPECT_THAT(
        [&] { ResolveEnv(c.definition, "api", Secrets()); },
        ThrowsErrorText(AllOf(HasSubstr(c.error), Not(HasSubstr("hunter2")), Not(HasSubstr("p4ss")),
                              Not(HasSubstr("not-json")), Not(HasSubstr("tail")))));
  }
}

}  // namespace
}  // namespace orvo::command::projectcmd
