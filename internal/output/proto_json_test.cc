/*
 * Checks ProtoJson on sample API messages in both forms: zero fields left out, 64-bit integers
 * quoted, enums by name, timestamps in RFC 3339, and one blank of indentation per level in the
 * multi-line form. It also checks that an all-zero message gives "{}", that WriteProtoJson adds
 * one line end, that an Any of an API message resolves by name, and that an unknown Any type
 * throws orvo::Error.
 */
#include "internal/output/proto_json.h"

#include <gmock/gmock.h>
#include <google/protobuf/any.pb.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "internal/error.h"
#include "sdk/api/controlplane/v202310/outpost.pb.h"
#include "sdk/api/controlplane/v202310/rate_limit.pb.h"
#include "sdk/api/controlplane/v202310/rollout.pb.h"

namespace orvo::output {
namespace {

namespace cp = corvana::stellarch::controlplane::v202310;

// The second outpost sets only its id, so the expected text shows the other fields of a message
// left out.
cp::OutpostServiceListResponse TwoOutposts() {
  cp::OutpostServiceListResponse answer;
  cp::Outpost* first = answer.add_outposts();
  first->set_id("eu-1");
  first->set_outpost_type(cp::OUTPOST_TYPE_SHARED);
  first->set_aws_region("eu-central-1");
  first->mutable_created_at()->set_seconds(1709647629);
  answer.add_outposts()->set_id("us-<2>&");
  return answer;
}

cp::RolloutServiceStatsResponse Stats() {
  cp::RolloutServiceStatsResponse stats;
  // planned prints quoted, as a 64-bit integer, while avg_duration prints as a bare number.
  stats.set_planned(12);
  stats.set_avg_duration(1.5);
  stats.set_status("running");
  return stats;
}

cp::RateLimitRule Rule() {
  cp::RateLimitRule rule;
  rule.set_id("api");
  rule.set_limit("10/1s");
  rule.add_identifiers("host");
  // priority also comes out as the quoted "50".
  rule.set_priority(50);
  cp::RateLimitRuleCondition* condition = rule.add_conditions();
  condition->set_field("path");
  // operator is a C++ keyword, hence the trailing underscore, while the JSON name stays
  // "operator". It prints after value although it is set before, so the printer does not follow
  // the order of the setters.
  condition->set_operator_("eq");
  condition->set_value("/x");
  return rule;
}

TEST(ProtoJson, Forms) {
  struct Case {
    std::string name;
    // Each case has its own factory, since the cases hold different message types behind one
    // Message pointer.
    std::function<std::unique_ptr<google::protobuf::Message>()> message;
    JsonForm form;
    std::string want;
  };
  const Case cases[] = {
      {"zero fields left out, 64-bit integers quoted",
       [] { return std::make_unique<cp::RolloutServiceStatsResponse>(Stats()); },
       JsonForm::kMultiline,
       "{\n \"planned\": \"12\",\n \"avgDuration\": 1.5,\n \"status\": \"running\"\n}"},
      {"all zero", [] { return std::make_unique<cp::RolloutServiceStatsResponse>(); },
       JsonForm::kMultiline, "{}"},
      {"all zero, compact", [] { return std::make_unique<cp::RolloutServiceStatsResponse>(); },
       JsonForm::kCompact, "{}"},
      {"nested list, enum by name, timestamp",
       [] { return std::make_unique<cp::OutpostServiceListResponse>(TwoOutposts()); },
       JsonForm::kMultiline,
       "{\n"
       " \"outposts\": [\n"
       "  {\n"
       "   \"id\": \"eu-1\",\n"
       "   \"outpostType\": \"OUTPOST_TYPE_SHARED\",\n"
       "   \"awsRegion\": \"eu-central-1\",\n"
       "   \"createdAt\": \"2024-03-05T14:07:09Z\"\n"
       "  },\n"
       "  {\n"
       "   \"id\": \"us-\\u003c2\\u003e&\"\n"
       "  }\n"
       " ]\n"
       "}"},
      {"compact rule", [] { return std::make_unique<cp::RateLimitRule>(Rule()); },
       JsonForm::kCompact,
       R"({"id":"api","limit":"10/1s","identifiers":["host"],"priority":"50",)"
       R"("conditions":[{"field":"path","value":"/x","operator":"eq"}]})"},
      {"empty lists left out", [] { return std::make_unique<cp::OutpostServiceListResponse>(); },
       JsonForm::kCompact, "{}"},
  };
  for (const Case& c : cases) {
    const auto message = c.message();
    EXPECT_EQ(ProtoJson(*message, c.form), c.want) << c.name;
  }
}

TEST(ProtoJson, WriteAddsExactlyOneLineEnd) {
  for (JsonForm form : {JsonForm::kCompact, JsonForm::kMultiline}) {
    std::ostringstream out;
    WriteProtoJson(out, Stats(), form);
    // The expectation is built from ProtoJson itself, so the check holds for both forms whatever
    // their body.
    EXPECT_EQ(out.str(), ProtoJson(Stats(), form) + "\n");
  }
}

// An Any is printed by looking its type up by name among the registered schemas.
TEST(ProtoJson, AnyOfAnApiMessage) {
  google::protobuf::Any any;
  // PackFrom sets the type URL from the message's full name; "@type" prints first, then the packed
  // fields in camel case.
  any.PackFrom(Stats());
  EXPECT_EQ(ProtoJson(any, JsonForm::kCompact),
            R"({"@type":"type.googleapis.com/corvana.stellarch.controlplane.v202310.)"
            R"(RolloutServiceStatsResponse","planned":"12","avgDuration":1.5,"status":"running"})");
}

TEST(ProtoJson, AnyOfAnUnknownTypeFails) {
  google::protobuf::Any any;
  // No registered schema knows this name, and the thrown message is the printer's own, carried
  // unchanged into orvo::Error.
  any.set_type_url("type.googleapis.com/nowhere.Missing");
  any.set_value("\x08\x01");
  EXPECT_THAT([&] { ProtoJson(any, JsonForm::kCompact); },
              testing::ThrowsMessage<Error>(
                  testing::StrEq("Invalid type URL, unknown type: nowhere.Missing")));
}

}  // namespace
}  // namespace orvo::output
