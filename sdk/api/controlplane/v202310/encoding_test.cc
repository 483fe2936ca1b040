// Wire and JSON forms of the migration, rollout, version and control-plane messages, byte for
// byte as the control plane and the pickers exchange them.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "controlplane/v202310/infrastructure.pb.h"
#include "controlplane/v202310/instance.pb.h"
#include "controlplane/v202310/migration.pb.h"
#include "controlplane/v202310/rollout.pb.h"
#include "search/rollout/migration.pb.h"
#include "search/rollout/rollout.pb.h"
#include "search/rollout/search.pb.h"
#include "search/version/search.pb.h"
#include "search/version/version.pb.h"

namespace orvo::api {
namespace {

namespace pb = google::protobuf;
namespace cp = corvana::stellarch::controlplane::v202310;
namespace rollout = corvana::stellarch::search::rollout;
namespace version = corvana::stellarch::search::version;
using corvana::stellarch::search::SORT_ORDER_DESC;

using Builder = std::function<std::unique_ptr<pb::Message>()>;

// "0a 01" -> "\x0a\x01"; blanks are for reading only.
std::string Bytes(const std::string& hex) {
  // Hex digits are collected first and every other character is skipped, so "0a 01", "0a01" and
  // "0A:01" all give the two bytes 0x0a and 0x01; an empty string gives an empty result, which is
  // how the cases spell a message that encodes to nothing.
  std::string out;
  std::string digits;
  for (char c : hex) {
    // The cast to unsigned char keeps std::isxdigit defined for bytes above 0x7f, which would be
    // negative as plain char.
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  // Digits are taken in pairs, and the test i + 1 < size stops before a lone trailing digit, so
  // "08 0" yields only 0x08.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    // Each pair is read base 16, e.g. "64" becomes 100; stoi cannot fail here because only hex
    // digits reach it.
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Creates an empty message whose type is found by fully qualified proto name among the types
// compiled into this binary, so a case can name its type as a plain string.
std::unique_ptr<pb::Message> NewMessage(const std::string& full_name) {
  const pb::Descriptor* type =
      pb::DescriptorPool::generated_pool()->FindMessageTypeByName(full_name);
  // An unknown name gives nullptr rather than a crash, which lets the Unknown test report the name
  // it could not find.
  if (type == nullptr) return nullptr;
  // New() on the factory's prototype allocates a separate instance, and the returned pointer owns
  // it; the prototype itself stays with the factory.
  return std::unique_ptr<pb::Message>(
      pb::MessageFactory::generated_factory()->GetPrototype(type)->New());
}

// The rollout picker's order: newest first.
std::unique_ptr<rollout::RolloutSort> PickerSort() {
  // Shared by the Wire and Json cases and by RolloutPickerList, so the bytes "08 05 10 01" and the
  // JSON form below describe this one sort.
  auto sort = std::make_unique<rollout::RolloutSort>();
  sort->set_field(rollout::ROLLOUT_FIELD_CREATED_AT);
  sort->set_order(SORT_ORDER_DESC);
  return sort;
}

// One exact-encoding case: build makes a fresh message on each call, and hex is its expected
// serialization.
struct WireCase {
  std::string name;
  Builder build;
  std::string hex;
  // Printing only the name keeps gtest from dumping the std::function and the hex in failure
  // output.
  friend void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }
};

class Wire : public testing::TestWithParam<WireCase> {};

TEST_P(Wire, EncodesExactly) {
  const WireCase& c = GetParam();
  auto msg = c.build();
  EXPECT_EQ(msg->SerializeAsString(), Bytes(c.hex));
  // New() gives an empty message of the same concrete type as the built one, so the bytes are
  // parsed against the schema they came from.
  auto back = std::unique_ptr<pb::Message>(msg->New());
  // ASSERT rather than EXPECT: if parsing fails, the re-encode check below has nothing meaningful
  // to compare.
  ASSERT_TRUE(back->ParseFromString(Bytes(c.hex)));
  // Re-encoding the parsed copy must reproduce the same bytes, so a field the parser drops or a
  // value it alters shows up here even when the first check passes.
  EXPECT_EQ(back->SerializeAsString(), Bytes(c.hex));
}

// The last argument names each instance after its case, so case names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Schemas, Wire,
    testing::Values(WireCase{"RolloutPickerSort", [] { return PickerSort(); }, "08 05 10 01"},
                    WireCase{"RolloutPickerLookup",
                             [] {
                               // Expected bytes: 10 01 is field 2 = 1, the size; 22 05 opens field
                               // 4 with five bytes, 0a 01 78 (field 1 = "x") and then 10 01 (field
                               // 2 = 1).
                               auto req = std::make_unique<rollout::RolloutSearchRequest>();
                               req->set_size(1);
                               auto* term = req->add_term_query();
                               term->set_field(rollout::ROLLOUT_FIELD_ID);
                               // value is set after field, yet it is written first: the encoder
                               // emits fields in field-number order, not in setter order.
                               term->set_value("x");
                               return req;
                             },
                             "10 01 22 05 0a 01 78 10 01"},
                    WireCase{"RolloutPickerList",
                             [] {
                               auto req = std::make_unique<rollout::RolloutSearchRequest>();
                               // 0x64 is 100, so the bytes start 10 64; the sort follows as field
                               // 3 (1a 04) and carries PickerSort's four bytes unchanged.
                               req->set_size(100);
                               *req->add_sort() = *PickerSort();
                               auto* match = req->add_match_query();
                               match->set_field(rollout::ROLLOUT_FIELD_ID);
                               match->set_value("abc");
                               // case_insensitive = true shows as 20 01 at the end of the
                               // nine-byte match_query, which is field 5 (tag 2a).
                               match->set_case_insensitive(true);
                               return req;
                             },
                             "10 64 1a 04 08 05 10 01 2a 09 0a 03 61 62 63 10 01 20 01"},
                    WireCase{"VersionListDefaults",
                             [] {
                               auto req = std::make_unique<version::VersionSearchRequest>();
                               req->set_size(10);
                               auto* sort = req->add_sort();
                               sort->set_field(version::VERSION_FIELD_CREATED_AT);
                               sort->set_order(SORT_ORDER_DESC);
                               // not_exists is field 7 (tag 3a) and holds a two-byte message, 08
                               // 07.
                               req->add_not_exists()->set_field(version::VERSION_FIELD_ARCHIVED_AT);
                               return req;
                             },
                             "10 0a 1a 04 08 03 10 01 3a 02 08 07"},
                    WireCase{"VersionScaleMetadata",
                             [] {
                               // Each add_term_query appends another field 4 entry, and repeated
                               // entries keep their add order on the wire, so the version query
                               // (76) precedes the outpost query (6f).
                               auto req = std::make_unique<version::MetadataSearchRequest>();
                               req->set_size(50);
                               auto* by_version = req->add_term_query();
                               by_version->set_field(version::METADATA_FIELD_VERSION_ID);
                               by_version->set_value("v");
                               auto* by_outpost = req->add_term_query();
                               by_outpost->set_field(version::METADATA_FIELD_OUTPOST_ID);
                               by_outpost->set_value("o");
                               return req;
                             },
                             "10 32 22 05 0a 01 76 10 01 22 05 0a 01 6f 10 02"},
                    WireCase{"EmptyMetadataSearch",
                             [] { return std::make_unique<version::MetadataSearchRequest>(); }, ""},
                    WireCase{"SizeZeroNotSent",
                             [] {
                               auto req = std::make_unique<version::VersionSearchRequest>();
                               // Setting zero writes nothing: a proto3 scalar equal to its default
                               // is not serialized, so this request encodes to the same empty
                               // bytes as EmptyMetadataSearch.
                               req->set_size(0);
                               return req;
                             },
                             ""},
                    WireCase{"MigrationReindex",
                             [] { return std::make_unique<cp::MigrationServiceReindexRequest>(); },
                             ""},
                    WireCase{"ControlPlaneMigrationStatus",
                             [] {
                               // status goes out as field 3 (tag 1a);
                               // ControlPlaneMigrationIsNotSearchMigration depends on this number.
                               auto m = std::make_unique<cp::Migration>();
                               m->set_status("s");
                               return m;
                             },
                             "1a 01 73"},
                    WireCase{"DeprecatedExpiresAt",
                             [] {
                               // Through reflection, as the generated accessors are deprecated.
                               auto m = std::make_unique<version::Metadata>();
                               // One second after the epoch encodes inside the timestamp as 08 01,
                               // wrapped in field 4 of Metadata as 22 02.
                               pb::Timestamp at;
                               at.set_seconds(1);
                               // The field is looked up by its proto name, so this case works only
                               // while Metadata has a message field named expires_at.
                               m->GetReflection()
                                   ->MutableMessage(
                                       m.get(), m->GetDescriptor()->FindFieldByName("expires_at"))
                                   ->CopyFrom(at);
                               return m;
                             },
                             "22 02 08 01"}),
    [](const testing::TestParamInfo<WireCase>& info) { return info.param.name; });

// Bytes that the schema does not describe survive a decode and re-encode unchanged.
struct UnknownCase {
  std::string name;
  // Fully qualified proto name, resolved at run time by NewMessage.
  std::string type;
  std::string hex;
  friend void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }
};

class Unknown : public testing::TestWithParam<UnknownCase> {};

TEST_P(Unknown, KeptOnReencode) {
  const UnknownCase& c = GetParam();
  auto msg = NewMessage(c.type);
  // A null message means the name is not among the linked types; the streamed name shows which
  // one.
  ASSERT_NE(msg, nullptr) << c.type;
  // Parsing must accept bytes with unknown field numbers or undeclared enum numbers; proto3
  // parsing keeps such data with the message instead of rejecting it.
  ASSERT_TRUE(msg->ParseFromString(Bytes(c.hex)));
  // Equality means the unknown field 12 (tag 60, value 5) or the undeclared enum number, such as
  // 0x63 = 99, was written back where it was.
  EXPECT_EQ(msg->SerializeAsString(), Bytes(c.hex));
}

INSTANTIATE_TEST_SUITE_P(
    Schemas, Unknown,
    testing::Values(
        // Field 12 of a search request is one of the free numbers 12 to 19.
        UnknownCase{"MigrationSearchField12",
                    "corvana.stellarch.search.rollout.MigrationSearchRequest", "10 01 60 05"},
        UnknownCase{"RolloutSearchField12", "corvana.stellarch.search.rollout.RolloutSearchRequest",
                    "10 01 60 05"},
        // Enum numbers that name no value stay as they came.
        UnknownCase{"MigrationSortUndeclared", "corvana.stellarch.search.rollout.MigrationSort",
                    "08 63 10 07"},
        UnknownCase{"MetadataSortUndeclared", "corvana.stellarch.search.version.MetadataSort",
                    "08 13"},
        UnknownCase{"ExecutionStatusUndeclared",
                    "corvana.stellarch.controlplane.v202310."
                    "InfrastructureServiceGetTemporalWorkflowExecutionStatusResponse",
                    "18 08"}),
    [](const testing::TestParamInfo<UnknownCase>& info) { return info.param.name; });

struct JsonCase {
  std::string name;
  Builder build;
  // Exact text expected from MessageToJsonString with default options.
  std::string json;
  friend void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }
};

class Json : public testing::TestWithParam<JsonCase> {};

TEST_P(Json, PrintsStandardNames) {
  const JsonCase& c = GetParam();
  auto msg = c.build();
  std::string out;
  // Default options print lowerCamelCase field names, enums by name and 64-bit integers as quoted
  // strings, and they leave out fields at their defaults; the expected strings below follow these
  // rules.
  ASSERT_TRUE(pb::util::MessageToJsonString(*msg, &out).ok());
  EXPECT_EQ(out, c.json);
  auto back = std::unique_ptr<pb::Message>(msg->New());
  ASSERT_TRUE(pb::util::JsonStringToMessage(c.json, back.get()).ok());
  // Parsing the expected JSON back and comparing binary encodings checks the reverse direction
  // without needing an equality for each type.
  EXPECT_EQ(back->SerializeAsString(), msg->SerializeAsString());
}

INSTANTIATE_TEST_SUITE_P(
    Schemas, Json,
    testing::Values(
        JsonCase{"RolloutPickerSort", [] { return PickerSort(); },
                 R"({"field":"ROLLOUT_FIELD_CREATED_AT","order":"SORT_ORDER_DESC"})"},
        JsonCase{"RolloutThirdCounter",
                 [] {
                   auto sort = std::make_unique<rollout::RolloutSort>();
                   // JSON enum names are the declared names character for character, double
                   // underscore included.
                   sort->set_field(rollout::ROLLOUT_FIELD_STATISTICS__BACKUPS);
                   return sort;
                 },
                 R"({"field":"ROLLOUT_FIELD_STATISTICS__BACKUPS"})"},
        JsonCase{"RolloutStatisticsRollouts",
                 [] {
                   auto stats = std::make_unique<rollout::RolloutStatistics>();
                   // The negative count prints as "-1" in quotes, the JSON form of a 64-bit
                   // integer, so readers that hold numbers as doubles lose no precision.
                   stats->set_rollouts(-1);
                   stats->set_avg_duration_ms(7);
                   return stats;
                 },
                 R"({"rollouts":"-1","avgDurationMs":"7"})"},
        JsonCase{"MigrationStatusSortOrder",
                 [] {
                   auto m = std::make_unique<rollout::Migration>();
                   m->set_error_log_path("e");
                   // statusSortOrder also prints quoted, so it too is a 64-bit field.
                   m->set_status_sort_order(3);
                   return m;
                 },
                 R"({"errorLogPath":"e","statusSortOrder":"3"})"},
        JsonCase{"MigrationSortByName",
                 [] {
                   auto sort = std::make_unique<rollout::MigrationSort>();
                   sort->set_field(rollout::MIGRATION_FIELD_CREATED_AT);
                   return sort;
                 },
                 R"({"field":"MIGRATION_FIELD_CREATED_AT"})"},
        JsonCase{"MetadataServicesUpdatedAt",
                 [] {
                   auto sort = std::make_unique<version::MetadataSort>();
                   // The single-underscore name is the declared one;
                   // RejectsDoubleUnderscoreServicesUpdatedAt shows that the two-underscore
                   // spelling is refused.
                   sort->set_field(version::METADATA_FIELD_SERVICES_UPDATED_AT);
                   return sort;
                 },
                 R"({"field":"METADATA_FIELD_SERVICES_UPDATED_AT"})"},
        JsonCase{"MetadataRecord",
                 [] {
                   auto m = std::make_unique<version::Metadata>();
                   auto* service = m->add_ecs_services();
                   // INT64_MIN prints as all 19 digits in quotes; as a JSON number it would not
                   // survive a double.
                   service->set_desired_count(INT64_MIN);
                   service->add_tasks()->set_task_definition("t");
                   // mutable_ecs_services_updated_at marks the timestamp present although its
                   // seconds are zero, so it prints as the epoch, 1970-01-01T00:00:00Z, instead of
                   // being left out.
                   m->mutable_ecs_services_updated_at()->set_seconds(0);
                   m->set_test_job_url("u");
                   return m;
                 },
                 R"({"ecsServices":[{"desiredCount":"-9223372036854775808",)"
                 R"("tasks":[{"taskDefinition":"t"}]}],)"
                 R"("ecsServicesUpdatedAt":"1970-01-01T00:00:00Z","testJobUrl":"u"})"},
        JsonCase{"VersionRecord",
                 [] {
                   auto v = std::make_unique<version::Version>();
                   // 86400 seconds is one day after the epoch, hence 1970-01-02T00:00:00Z.
                   v->mutable_created_at()->set_seconds(86400);
                   (*v->mutable_env_vars())["APP_ENV"] = "prod";
                   // port prints quoted as "8080", so it is a 64-bit field as well.
                   v->set_port(8080);
                   v->set_github_ref("refs/pull/1");
                   return v;
                 },
                 R"({"createdAt":"1970-01-02T00:00:00Z","envVars":{"APP_ENV":"prod"},)"
                 R"("port":"8080","githubRef":"refs/pull/1"})"},
        JsonCase{"PlanVellumThemes",
                 [] {
                   auto plan = std::make_unique<cp::Plan>();
                   // Booleans print as bare true, unlike the quoted 64-bit numbers.
                   plan->set_can_use_vellum_themes(true);
                   plan->set_can_change_vellum_themes_booking(true);
                   return plan;
                 },
                 R"({"canUseVellumThemes":true,"canChangeVellumThemesBooking":true})"},
        JsonCase{"DeleteSwitches",
                 [] {
                   auto req = std::make_unique<cp::InstanceServiceDeleteRequest>();
                   req->set_skip_qbd_notification(true);
                   // Digits stay in place in the JSON name, so s3_delete_objects_sync becomes
                   // s3DeleteObjectsSync.
                   req->set_s3_delete_objects_sync(true);
                   return req;
                 },
                 R"({"skipQbdNotification":true,"s3DeleteObjectsSync":true})"},
        JsonCase{"ProcessMigrationNames",
                 [] {
                   auto req = std::make_unique<cp::InstanceServiceProcessV1ToV2MigrationRequest>();
                   // instance_id_short is set first but prints after s3Prefix: the printer follows
                   // the schema's field order, not the order of the setter calls.
                   req->set_instance_id_short("s");
                   req->set_s3_prefix("p");
                   req->set_opensearch_snapshot_s3_base_path("b");
                   return req;
                 },
                 R"({"s3Prefix":"p","instanceIdShort":"s","opensearchSnapshotS3BasePath":"b"})"},
        JsonCase{
            "WorkflowStatusNames",
            [] {
              auto resp =
                  std::make_unique<cp::InfrastructureServiceGetTemporalWorkflowStatusResponse>();
              resp->set_is_finished(true);
              return resp;
            },
            R"({"isFinished":true})"},
        JsonCase{"QueueUrl",
                 [] {
                   // The JSON name comes from the field queue_url, giving queueUrl regardless of
                   // the URL capitals in the message name.
                   auto resp = std::make_unique<cp::InstanceServiceGetQueueURLResponse>();
                   resp->set_queue_url("q");
                   return resp;
                 },
                 R"({"queueUrl":"q"})"}),
    [](const testing::TestParamInfo<JsonCase>& info) { return info.param.name; });

TEST(Json, RejectsDoubleUnderscoreServicesUpdatedAt) {
  version::MetadataSort sort;
  // The parser fails on an enum name the schema does not declare instead of falling back to a
  // default value.
  EXPECT_FALSE(
      pb::util::JsonStringToMessage(R"({"field":"METADATA_FIELD_SERVICES__UPDATED_AT"})", &sort)
          .ok());
}

// The control plane's own migration numbers status 3, which the search record uses for
// rollout_id: the two records are not exchangeable on the wire.
TEST(Wire, ControlPlaneMigrationIsNotSearchMigration) {
  cp::Migration own;
  own.set_status("done");
  own.set_error_message("boom");
  rollout::Migration search;
  // Parsing succeeds because both sides hold strings under the shared numbers; only their meaning
  // changes.
  ASSERT_TRUE(search.ParseFromString(own.SerializeAsString()));
  EXPECT_EQ(search.rollout_id(), "done");
  // error_message shares its number with the search record's backup_id, so its text lands there.
  EXPECT_EQ(search.backup_id(), "boom");
  // The search record's own status stays empty, since nothing on the wire carries its number.
  EXPECT_EQ(search.status(), "");
}

// The two rollout records share numbers and types; only the third counter's name differs.
TEST(Wire, SearchRolloutDecodesAsControlPlaneRollout) {
  rollout::Rollout search;
  search.set_id("r");
  search.add_tags("ci");
  search.mutable_statistics()->set_rollouts(5);
  search.mutable_statistics()->set_avg_duration_ms(-2);
  cp::Rollout own;
  // Parsing succeeds because each field number and type written by the search record has the same
  // meaning in cp::Rollout.
  ASSERT_TRUE(own.ParseFromString(search.SerializeAsString()));
  EXPECT_EQ(own.id(), "r");
  // The rollouts counter, 5, arrives as backups, the control plane's name for the same field.
  EXPECT_EQ(own.statistics().backups(), 5);
  // Byte-identical re-encoding shows that no field was left unknown on the control-plane side.
  EXPECT_EQ(own.SerializeAsString(), search.SerializeAsString());
  std::string search_json;
  std::string own_json;
  // Only JSON uses field names, so this is where the two records part: rollouts against backups,
  // while avgDurationMs reads the same in both.
  ASSERT_TRUE(pb::util::MessageToJsonString(search.statistics(), &search_json).ok());
  ASSERT_TRUE(pb::util::MessageToJsonString(own.statistics(), &own_json).ok());
  EXPECT_EQ(search_json, R"({"rollouts":"5","avgDurationMs":"-2"})");
  EXPECT_EQ(own_json, R"({"backups":"5","avgDurationMs":"-2"})");
}

}  // namespace
}  // namespace orvo::api
