// Wire and JSON forms of the outpost API and of the control-plane files of outposts, rate limits,
// rollouts, versions, version metadata and the cluster and snapshot searches, as the tool and
// the servers exchange them.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "controlplane/v202310/outpost.pb.h"
#include "controlplane/v202310/rate_limit.pb.h"
#include "controlplane/v202310/rollout.pb.h"
#include "controlplane/v202310/version.pb.h"
#include "outpost/v202307/custom_domain.pb.h"
#include "outpost/v202307/database.pb.h"
#include "outpost/v202307/instance.pb.h"
#include "outpost/v202307/instance_data.pb.h"
#include "outpost/v202307/instance_domain.pb.h"
#include "outpost/v202307/version.pb.h"
#include "sdk/api/enum_text.h"
#include "sdk/api/validation.h"

namespace orvo::api {
namespace {

namespace pb = google::protobuf;
namespace cp = corvana::stellarch::controlplane::v202310;
namespace op = corvana::stellarch::v202307;
using MessagePtr = std::unique_ptr<pb::Message>;

// Builds a message of type M and lets the caller set its fields through fill. The message is
// returned behind the base Message pointer, so one row type can hold any schema.
template <typename M>
MessagePtr Make(const std::function<void(M&)>& fill) {
  auto message = std::make_unique<M>();
  fill(*message);
  return message;
}

// Lower-case hexadecimal, two digits a byte, blank-separated: "0a 02 61 62".
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Bytes are read as unsigned char so that b >> 4 stays in 0..15 for bytes at or above 0x80; e.g.
  // 0xff gives "ff".
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

// Returns null for a name the generated pool does not hold; callers assert on that before use.
const pb::Descriptor* Find(const std::string& full_name) {
  return pb::DescriptorPool::generated_pool()->FindMessageTypeByName(full_name);
}

// Every table row has a name: it names the test and is what a failure prints.
struct Named {
  // Returned by RowName as the test's name suffix, so it must be letters, digits and underscores,
  // and unique within its table.
  std::string name;
};

// Lets gtest print a row by its name. The derived case types reach this operator through their
// Named base.
std::ostream& operator<<(std::ostream& os, const Named& row) { return os << row.name; }

// Name generator for INSTANTIATE_TEST_SUITE_P: the test suffix is the row's name.
template <typename Row>
std::string RowName(const testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

struct WireCase : Named {
  // Called inside the test body, so each run gets a fresh message.
  std::function<MessagePtr()> build;
  std::string hex;
};

class Wire : public testing::TestWithParam<WireCase> {};

// Compares expected bytes through Hex so that a mismatch prints readable byte pairs.
TEST_P(Wire, EncodesAndDecodes) {
  MessagePtr message = GetParam().build();
  const std::string bytes = message->SerializeAsString();
  EXPECT_EQ(Hex(bytes), GetParam().hex);
  // New() makes an empty message of the same concrete type, so the row needs no separate type for
  // decoding.
  MessagePtr decoded(message->New());
  ASSERT_TRUE(decoded->ParseFromString(bytes));
  // Re-encoding the parsed copy must give the same bytes, which shows that presence and field
  // order survive the round trip.
  EXPECT_EQ(Hex(decoded->SerializeAsString()), GetParam().hex);
}

// ScaleWebZero traces as follows. Tag 0x0a is (1 << 3) | 2, field 1 length-delimited, followed by
// length 2 and the bytes of "ab". Tag 0x10 is (2 << 3) | 0, field 2 varint, followed by 0. That 0
// is written only because the count has presence.
INSTANTIATE_TEST_SUITE_P(
    Schemas, Wire,
    testing::Values(
        // A present count is written even at 0; an absent one is not written.
        WireCase{"ScaleWebZero",
                 [] {
                   return Make<op::VersionServiceScaleRequest>([](auto& m) {
                     m.set_id("ab");
                     m.set_web_desired_count(0);
                   });
                 },
                 "0a 02 61 62 10 00"},
        WireCase{"ScaleWebZeroWorkerFive",
                 [] {
                   return Make<op::VersionServiceScaleRequest>([](auto& m) {
                     m.set_id("ab");
                     m.set_web_desired_count(0);
                     // Field 3 as a varint adds tag 0x18 and the value 05 after the web count.
                     m.set_worker_desired_count(5);
                   });
                 },
                 "0a 02 61 62 10 00 18 05"},
        WireCase{"ScaleNegativeTakesTenBytes",
                 [] {
                   // -1 is sign-extended to 64 bits on the wire, so its varint is nine 0xff bytes
                   // and a final 0x01 after the 0x10 tag.
                   return Make<op::VersionServiceScaleRequest>(
                       [](auto& m) { m.set_web_desired_count(-1); });
                 },
                 "10 ff ff ff ff ff ff ff ff ff 01"},
        WireCase{"OutpostCreateShared",
                 [] {
                   // outpost_type is field 2, so its tag is 0x10, and the value byte 01 is the
                   // number of OUTPOST_TYPE_SHARED.
                   return Make<cp::OutpostServiceCreateRequest>(
                       [](auto& m) { m.set_outpost_type(cp::OUTPOST_TYPE_SHARED); });
                 },
                 "10 01"},
        // The create request numbers the identifier 7 and the stage 8, unlike the rule.
        WireCase{"RateLimitCreateIdAndStage",
                 [] {
                   // Tags 0x3a and 0x42 come from (7 << 3) | 2 and (8 << 3) | 2.
                   return Make<cp::RateLimitServiceCreateRuleRequest>([](auto& m) {
                     m.set_id("r");
                     m.set_stage("recv");
                   });
                 },
                 "3a 01 72 42 04 72 65 63 76"},
        WireCase{"RateLimitRuleIdAndStage",
                 [] {
                   // Here the tags are 0x0a and 0x4a, so the rule carries the identifier as field
                   // 1 and the stage as field 9.
                   return Make<cp::RateLimitRule>([](auto& m) {
                     m.set_id("r");
                     m.set_stage("recv");
                   });
                 },
                 "0a 01 72 4a 04 72 65 63 76"},
        WireCase{"RolloutStartFromMigrate",
                 [] {
                   // Tag 0x0a with length 1 holds "x", then tag 0x10 holds concurrency 1 as field
                   // 2.
                   return Make<cp::RolloutServiceStartRequest>([](auto& m) {
                     m.set_id("x");
                     m.set_concurrency(1);
                   });
                 },
                 "0a 01 78 10 01"},
        // The control plane's third counter is backups, the search record's rollouts.
        WireCase{"RolloutStatisticsBackups",
                 [] { return Make<cp::RolloutStatistics>([](auto& m) { m.set_backups(2); }); },
                 "18 02"},
        WireCase{"RunCommandOutputBytes",
                 [] {
                   // std::string("a\0b", 3) keeps the embedded zero byte; built from the plain
                   // literal alone, the string would stop at it and hold only "a".
                   return Make<op::InstanceServiceRunCommandResponse>(
                       [](auto& m) { m.set_output(std::string("a\0b", 3)); });
                 },
                 "0a 03 61 00 62"},
        // Outpost CustomDomain has no field 3: the mail settings are field 4.
        WireCase{"CustomDomainMailConfigIsFour",
                 [] { return Make<op::CustomDomain>([](auto& m) { m.mutable_mail_config(); }); },
                 "22 00"},
        WireCase{"RowStatsByTable",
                 [] {
                   // A map entry encodes as its own message. Tag 0x6a is (13 << 3) | 2 with length
                   // 7; inside it, 0a 01 74 is the key "t" as entry field 1, and 12 02 08 01 is
                   // the value as entry field 2, holding row_count 1 in its own field 1.
                   return Make<op::DatabaseServiceGetStatsResponse>(
                       [](auto& m) { (*m.mutable_table_row_stats())["t"].set_row_count(1); });
                 },
                 "6a 07 0a 01 74 12 02 08 01"}),
    RowName<WireCase>);

// Decodes the ScaleWebZero bytes: both counts read 0, but only the web count reports presence,
// which is what tells a sent 0 from an absent count.
TEST(Wire, ScaleCountsKeepPresence) {
  op::VersionServiceScaleRequest request;
  // Listed as chars because the encoded 0x00 would end a string literal.
  ASSERT_TRUE(request.ParseFromString(std::string{'\x0a', '\x02', 'a', 'b', '\x10', '\x00'}));
  EXPECT_TRUE(request.has_web_desired_count());
  EXPECT_EQ(request.web_desired_count(), 0);
  EXPECT_FALSE(request.has_worker_desired_count());
  EXPECT_EQ(request.worker_desired_count(), 0);
}

// Messages without fields: each encodes to zero bytes.
class Empty : public testing::TestWithParam<std::string> {};

TEST_P(Empty, HasNoFieldsAndEncodesToNothing) {
  const pb::Descriptor* type = Find(GetParam());
  ASSERT_NE(type, nullptr) << GetParam();
  // The field count is checked as well as the encoding, so a field added to one of these messages
  // fails here even while it is unset.
  EXPECT_EQ(type->field_count(), 0);
  // GetPrototype gives the default instance for the descriptor; New() makes a fresh message of
  // that type without naming it in C++.
  MessagePtr message(pb::MessageFactory::generated_factory()->GetPrototype(type)->New());
  EXPECT_EQ(message->SerializeAsString(), "");
}

// Full names including the package, as the generated pool's lookup needs them.
INSTANTIATE_TEST_SUITE_P(
    Schemas, Empty,
    testing::Values("corvana.stellarch.controlplane.v202310.RolloutServiceUpdateTagsResponse",
                    "corvana.stellarch.controlplane.v202310.RolloutServiceStartResponse",
                    "corvana.stellarch.controlplane.v202310.RolloutServiceAbortResponse",
                    "corvana.stellarch.controlplane.v202310.RolloutServiceReindexRequest",
                    "corvana.stellarch.controlplane.v202310.RolloutServiceReindexResponse",
                    "corvana.stellarch.controlplane.v202310.VersionServiceReindexRequest",
                    "corvana.stellarch.controlplane.v202310.RateLimitServiceListRulesRequest",
                    "corvana.stellarch.v202307.OpensearchServiceRefreshRequest",
                    "corvana.stellarch.v202307.OpensearchServiceReindexRequest",
                    "corvana.stellarch.v202307.DatabaseServiceRefreshRequest",
                    "corvana.stellarch.v202307.CacheServiceReindexRequest",
                    "corvana.stellarch.v202307.BackupServiceReindexRequest",
                    "corvana.stellarch.v202307.BackupServiceReindexResponse",
                    "corvana.stellarch.v202307.SnapshotServiceReindexRequest",
                    "corvana.stellarch.v202307.SnapshotServiceReindexResponse",
                    "corvana.stellarch.v202307.SnapshotServiceSetNameResponse",
                    "corvana.stellarch.v202307.VersionServiceGetDefaultVersionRequest",
                    "corvana.stellarch.v202307.VersionServiceScaleResponse"));

struct JsonCase : Named {
  std::function<MessagePtr()> build;
  std::string json;
};

class Json : public testing::TestWithParam<JsonCase> {};

TEST_P(Json, PrintsAndParsesBack) {
  MessagePtr message = GetParam().build();
  std::string json;
  // With default options, MessageToJsonString prints lowerCamelCase JSON names and omits fields at
  // their default unless they track presence; that is why webDesiredCount 0 appears and the empty
  // list prints as {}.
  ASSERT_TRUE(pb::util::MessageToJsonString(*message, &json).ok());
  EXPECT_EQ(json, GetParam().json);
  MessagePtr parsed(message->New());
  ASSERT_TRUE(pb::util::JsonStringToMessage(GetParam().json, parsed.get()).ok());
  // Compares wire bytes rather than JSON, so the parse is judged by what it sets, presence
  // included.
  EXPECT_EQ(parsed->SerializeAsString(), message->SerializeAsString());
}

// The proto3 JSON mapping prints 64-bit integers as quoted strings, as in "0" and "2", enums by
// name and Timestamps as RFC 3339 text; the unquoted 3 and 1.5 come from types that print as bare
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Schemas, Json,
    testing::Values(JsonCase{"ScalePresentZeroOnly",
                             [] {
                               return Make<op::VersionServiceScaleRequest>([](auto& m) {
                                 m.set_id("ab");
                                 m.set_web_desired_count(0);
                               });
                             },
                             R"({"id":"ab","webDesiredCount":"0"})"},
                    JsonCase{"StatsUnderJsonNames",
                             [] {
                               return Make<cp::RolloutServiceStatsResponse>([](auto& m) {
                                 m.set_in_progress(2);
                                 m.set_avg_duration(1.5);
                               });
                             },
                             R"({"inProgress":"2","avgDuration":1.5})"},
                    JsonCase{"RevenueLast30Days",
                             [] {
                               // The JSON name capitalizes after the digit run:
                               // revenue_last30_days becomes revenueLast30Days.
                               return Make<op::DatabaseServiceGetStatsResponse>(
                                   [](auto& m) { m.set_revenue_last30_days(3); });
                             },
                             R"({"revenueLast30Days":3})"},
                    JsonCase{"InstanceDataListEmpty",
                             [] { return std::make_unique<op::InstanceDataServiceListResponse>(); },
                             "{}"},
                    JsonCase{"OutpostTypeByName",
                             [] {
                               return Make<cp::Outpost>([](auto& m) {
                                 m.set_id("o");
                                 m.set_outpost_type(cp::OUTPOST_TYPE_DEDICATED);
                               });
                             },
                             R"({"id":"o","outpostType":"OUTPOST_TYPE_DEDICATED"})"},
                    JsonCase{"RuleCreatedAt",
                             [] {
                               return Make<cp::RateLimitRule>([](auto& m) {
                                 m.set_id("r");
                                 // A Timestamp of 1 second after the epoch prints as
                                 // 1970-01-01T00:00:01Z.
                                 m.mutable_created_at()->set_seconds(1);
                               });
                             },
                             R"({"id":"r","createdAt":"1970-01-01T00:00:01Z"})"}),
    RowName<JsonCase>);

// Uses the template overload, so the descriptor comes from the enum type. 3 is past the declared
// values, so its text is the digits.
TEST(EnumText, OutpostTypeFromTheDescriptor) {
  EXPECT_EQ(EnumText(cp::OUTPOST_TYPE_UNSPECIFIED), "OUTPOST_TYPE_UNSPECIFIED");
  EXPECT_EQ(EnumText(cp::OUTPOST_TYPE_SHARED), "OUTPOST_TYPE_SHARED");
  EXPECT_EQ(EnumText(static_cast<cp::OutpostType>(3)), "3");
}

// The rules that tell the requests apart: 22 characters for most instance identifiers, one for
// those of the domain services, UUIDs for backup, snapshot and rollout identifiers.
struct RuleCase : Named {
  std::function<MessagePtr()> build;
  std::string all;  // every violation, joined; empty when the message passes
};

class Rules : public testing::TestWithParam<RuleCase> {};

TEST_P(Rules, ReportEveryViolation) {
  // ValidateAll returns null when nothing fails, which maps to the empty expectation. The rows
  // expect Error() to join failures with "; " and to append a cause after " | caused by: ".
  auto errors = ValidateAll(*GetParam().build());
  EXPECT_EQ(errors ? errors->Error() : "", GetParam().all);
}

// One short of the 22-rune minimum that the instance requests require.
const std::string k21(21, 'a');

INSTANTIATE_TEST_SUITE_P(
    Schemas, Rules,
    testing::Values(
        RuleCase{"RunCommandShortInstance",
                 [] {
                   return Make<op::InstanceServiceRunCommandRequest>(
                       [](auto& m) { m.set_instance_id(k21); });
                 },
                 "invalid InstanceServiceRunCommandRequest.InstanceId: value length must be at "
                 "least 22 runes"},
        RuleCase{"DisableMaintenanceResponseRule",
                 [] { return std::make_unique<op::InstanceServiceDisableMaintenanceResponse>(); },
                 "invalid InstanceServiceDisableMaintenanceResponse.InstanceId: value length "
                 "must be at least 22 runes"},
        RuleCase{"WorkerLogPath",
                 [] {
                   // Path requires at least 3 runes, so "ab" fails by one.
                   return Make<op::InstanceServiceGetCorvanaWorkerLogRequest>(
                       [](auto& m) { m.set_path("ab"); });
                 },
                 "invalid InstanceServiceGetCorvanaWorkerLogRequest.Path: value length must be "
                 "at least 3 runes"},
        RuleCase{"AssignOneCharacterEnough",
                 [] {
                   // The domain service asks only 1 rune of its instance identifier, so "a"
                   // passes.
                   return Make<op::InstanceDomainServiceAssignRequest>(
                       [](auto& m) { m.set_instance_id("a"); });
                 },
                 ""},
        RuleCase{
            "VerificationRecordsBoth",
            [] { return std::make_unique<op::CustomDomainServiceGetVerificationRecordsRequest>(); },
            "invalid CustomDomainServiceGetVerificationRecordsRequest.InstanceId: value "
            "length must be at least 1 runes; invalid "
            "CustomDomainServiceGetVerificationRecordsRequest.Domain: value length must be "
            "at least 1 runes"},
        RuleCase{"InstanceDataNoRule",
                 [] { return std::make_unique<op::InstanceDataServiceListRequest>(); }, ""},
        RuleCase{"RolloutAbortEmptyId",
                 [] { return std::make_unique<cp::RolloutServiceAbortRequest>(); },
                 "invalid RolloutServiceAbortRequest.Id: value must be a valid UUID | caused by: "
                 "invalid uuid format"},
        RuleCase{"RolloutAbortUpperCaseUuid",
                 [] {
                   // Passes because IsUuid accepts upper- as well as lower-case hex digits.
                   return Make<cp::RolloutServiceAbortRequest>(
                       [](auto& m) { m.set_id("0A1B2C3D-0000-4000-8000-00000000ABCD"); });
                 },
                 ""},
        RuleCase{"RolloutStartNoRule",
                 [] { return std::make_unique<cp::RolloutServiceStartRequest>(); }, ""},
        RuleCase{"SetOutpostStatusAllThree",
                 [] { return std::make_unique<cp::VersionServiceSetOutpostStatusRequest>(); },
                 "invalid VersionServiceSetOutpostStatusRequest.Id: value length must be at "
                 "least 1 runes; invalid VersionServiceSetOutpostStatusRequest.OutpostId: value "
                 "length must be at least 1 runes; invalid "
                 "VersionServiceSetOutpostStatusRequest.Status: value length must be at least 1 "
                 "runes"}),
    RowName<RuleCase>);

// Descriptor indexes follow declaration order.
TEST(Layout, InstanceFileOrder) {
  // A file's message types are indexed in declaration order, so reordering the schema shifts these
  // names.
  const pb::FileDescriptor* file = op::InstanceServiceGetRequest::descriptor()->file();
  // ASSERT stops the test before the indexing below if the message count has changed.
  ASSERT_EQ(file->message_type_count(), 25);
  EXPECT_EQ(file->message_type(0)->name(), "InstanceServiceGetRequest");
  EXPECT_EQ(file->message_type(1)->name(), "Domain");
  EXPECT_EQ(file->message_type(2)->name(), "InstanceServiceGetResponse");
}

// Named by its schema file.
struct ShapeCase : Named {
  int messages;  // top level, map entries not counted
  // RPC methods of the file's single service.
  int methods;
};

// File paths hold '/' and '.', which gtest does not accept in test names, so every
// non-alphanumeric character becomes '_': "outpost/v202307/mail.proto" gives
// "outpost_v202307_mail_proto".
std::string ShapeName(const testing::TestParamInfo<ShapeCase>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class Shape : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shape, OneServiceWithItsMessages) {
  // Looks the file up by the path it was compiled under; a file not linked into this binary gives
  // null.
  const pb::FileDescriptor* file =
      pb::DescriptorPool::generated_pool()->FindFileByName(GetParam().name);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->message_type_count(), GetParam().messages);
  // ASSERT, since service(0) on the next line needs at least one service.
  ASSERT_EQ(file->service_count(), 1);
  EXPECT_EQ(file->service(0)->method_count(), GetParam().methods);
  // No file declares top-level extensions of its own.
  EXPECT_EQ(file->extension_count(), 0);
}

// Message counts include the request and response types of every method, with map entries left out
// as ShapeCase notes.
INSTANTIATE_TEST_SUITE_P(Schemas, Shape,
                         testing::Values(ShapeCase{"controlplane/v202310/opensearch.proto", 2, 1},
                                         ShapeCase{"controlplane/v202310/outpost.proto", 7, 3},
                                         ShapeCase{"controlplane/v202310/rate_limit.proto", 10, 4},
                                         ShapeCase{"controlplane/v202310/rollout.proto", 18, 8},
                                         ShapeCase{"controlplane/v202310/snapshot.proto", 2, 1},
                                         ShapeCase{"controlplane/v202310/version.proto", 32, 14},
                                         ShapeCase{"controlplane/v202310/version_metadata.proto", 4,
                                                   2},
                                         ShapeCase{"outpost/v202307/backup.proto", 7, 3},
                                         ShapeCase{"outpost/v202307/cache.proto", 15, 7},
                                         ShapeCase{"outpost/v202307/custom_domain.proto", 10, 2},
                                         ShapeCase{"outpost/v202307/database.proto", 18, 8},
                                         ShapeCase{"outpost/v202307/infrastructure.proto", 2, 1},
                                         ShapeCase{"outpost/v202307/instance.proto", 25, 11},
                                         ShapeCase{"outpost/v202307/instance_data.proto", 8, 3},
                                         ShapeCase{"outpost/v202307/instance_domain.proto", 11, 5},
                                         ShapeCase{"outpost/v202307/mail.proto", 10, 4},
                                         ShapeCase{"outpost/v202307/opensearch.proto", 17, 8},
                                         ShapeCase{"outpost/v202307/snapshot.proto", 8, 4},
                                         ShapeCase{"outpost/v202307/version.proto", 6, 3}),
                         ShapeName);

// RunCommand is the one method of the outpost package whose server sends a stream; the client
// sends one request.
TEST(Layout, OnlyRunCommandStreams) {
  // Counted across all twelve files, so a second streaming method anywhere fails the final check.
  int streaming = 0;
  for (const char* name :
       {"backup", "cache", "custom_domain", "database", "infrastructure", "instance",
        "instance_data", "instance_domain", "mail", "opensearch", "snapshot", "version"}) {
    const pb::FileDescriptor* file = pb::DescriptorPool::generated_pool()->FindFileByName(
        std::string("outpost/v202307/") + name + ".proto");
    ASSERT_NE(file, nullptr) << name;
    for (int i = 0; i < file->service(0)->method_count(); ++i) {
      const pb::MethodDescriptor* method = file->service(0)->method(i);
      // Client streaming is checked on every method, server-streaming or not.
      EXPECT_FALSE(method->client_streaming()) << method->full_name();
      if (method->server_streaming()) {
        ++streaming;
        // Any server-streaming method other than RunCommand fails here with its full name.
        EXPECT_EQ(method->full_name(), "corvana.stellarch.v202307.InstanceService.RunCommand");
      }
    }
  }
  EXPECT_EQ(streaming, 1);
}

}  // namespace
}  // namespace orvo::api
