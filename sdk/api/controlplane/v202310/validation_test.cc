// The field rules of the instance and infrastructure requests, as their validators report them.
#include "sdk/api/validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "controlplane/v202310/infrastructure.pb.h"
#include "controlplane/v202310/instance.pb.h"
#include "controlplane/v202310/migration.pb.h"
#include "search/version/version.pb.h"

namespace orvo::api {
namespace {

namespace pb = google::protobuf;
namespace cp = corvana::stellarch::controlplane::v202310;

using Builder = std::function<std::unique_ptr<pb::Message>()>;

// 22 characters, the shortest instance id the rules accept; kId.substr(1) gives the 21-character
// id that fails.
const std::string kId(22, 'i');
// Upper-case hex digits; CreateSnapshotUpperCaseUuid shows that the UUID rule accepts them.
const char kUuid[] = "123E4567-E89B-12D3-A456-426614174000";

// A null FailurePtr means the message passed and maps to the empty string, so each case compares
// plain text; otherwise Error() gives the full report, nested causes included.
std::string Text(const FailurePtr& failure) { return failure ? failure->Error() : ""; }

// The smallest create request that passes: a non-empty name and a present user with an email.
std::unique_ptr<cp::InstanceServiceCreateRequest> Create() {
  auto req = std::make_unique<cp::InstanceServiceCreateRequest>();
  req->set_instance_name("shop");
  req->mutable_user()->set_email("a@example.com");
  return req;
}

// Fills the four fields that QbdEmpty shows are checked: name, email and version need at least one
// rune, and plan_type must be one of the three listed plans.
std::unique_ptr<cp::InstanceServiceCreateWithQbdAccountRequest> CreateWithQbd() {
  auto req = std::make_unique<cp::InstanceServiceCreateWithQbdAccountRequest>();
  req->set_instance_name("shop");
  req->set_email("a@example.com");
  req->set_version("v");
  req->set_plan_type(cp::PLAN_TYPE_SPRIG);
  return req;
}

// A process request that keeps every rule.
std::unique_ptr<cp::InstanceServiceProcessV1ToV2MigrationRequest> Process() {
  auto req = std::make_unique<cp::InstanceServiceProcessV1ToV2MigrationRequest>();
  req->set_instance_id(kId);
  req->set_instance_name("shop");
  // mutable_user creates an empty user, which is enough for the presence rule.
  req->mutable_user();
  // Each of these strings needs at least one rune, as ProcessEmpty's report lists; one character
  // is the least that satisfies them.
  for (auto* text :
       {req->mutable_s3_prefix(), req->mutable_instance_id_short(), req->mutable_version(),
        req->mutable_outpost_id(), req->mutable_shop_status(), req->mutable_salt(),
        req->mutable_secret(), req->mutable_source_account_id()}) {
    *text = "x";
  }
  return req;
}

// Returns a record with name, type and value all set, so a case can clear one of them and get
// exactly one DNSRecord failure.
cp::DNSRecord* AddRecord(cp::MailConfig* config) {
  auto* record = config->add_dkim_records();
  record->set_name("n");
  record->set_type("TXT");
  record->set_value("v");
  return record;
}

// Turns an edit of a default-constructed T into a Builder; the lambda keeps its own copy of change
// and makes a new message on each call, so cases share no state.
template <typename T>
Builder Build(std::function<void(T&)> change) {
  return [change] {
    auto msg = std::make_unique<T>();
    change(*msg);
    return msg;
  };
}

struct Case {
  std::string name;
  Builder build;
  std::string first;  // text of Validate, empty when it passes
  std::string all;    // text of ValidateAll, empty when it passes
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class Rules : public testing::TestWithParam<Case> {};

// Validate stops at the first failure and ValidateAll gathers all of them, so each case states
// both texts; the two coincide when only one rule fails.
TEST_P(Rules, Report) {
  auto msg = GetParam().build();
  EXPECT_EQ(Text(Validate(*msg)), GetParam().first);
  EXPECT_EQ(Text(ValidateAll(*msg)), GetParam().all);
}

const char kCreateUser[] = "invalid InstanceServiceCreateRequest.User: value is required";
const char kPlanList[] =
    "invalid InstanceServiceCreateWithQbdAccountRequest.PlanType: value must be in list "
    "[PLAN_TYPE_SPRIG PLAN_TYPE_BOUGH PLAN_TYPE_CANOPY]";
const char kGetShort[] =
    "invalid InstanceServiceGetRequest.InstanceId: value length must be at least 22 runes";
// The UUID rule appends its own cause after "| caused by:".
const char kSnapshot[] =
    "invalid InstanceServiceCreateRequest.SnapshotId: value must be a valid UUID | caused by: "
    "invalid uuid format";
const char kQueueShort[] =
    "invalid InstanceServiceGetQueueURLRequest.InstanceId: value length must be at least 22 runes";
// Nested failures name the outer field with its index, then "| caused by:" and the inner message's
// report.
const char kProcessDomain[] =
    "invalid InstanceServiceProcessV1ToV2MigrationRequest.CustomDomains[2]: embedded message "
    "failed validation | caused by: invalid CustomDomain.Domain: value length must be at least 1 "
    "runes";
const char kStep[] =
    "invalid InfrastructureServiceGetTemporalWorkflowStatusResponse.Steps[1]: embedded message "
    "failed validation | caused by: invalid TemporalWorkflowStatusStep.Status: value must be one "
    "of the defined enum values";

// Rebuilds ValidateAll's joined report: texts separated by "; " with nothing before the first,
// e.g. {"a", "b"} gives "a; b", and a single text comes back as is.
std::string Join(std::initializer_list<std::string> texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : "; ") + text;
  return out;
}

// Builds the minimum-length report for one field of the process request; the default of 1 covers
// every string except InstanceId, which needs 22.
std::string ProcessMin(const std::string& field, int runes = 1) {
  return "invalid InstanceServiceProcessV1ToV2MigrationRequest." + field +
         ": value length must be at least " + std::to_string(runes) + " runes";
}

INSTANTIATE_TEST_SUITE_P(
    Instance, Rules,
    testing::Values(
        Case{"CreateValid", [] { return Create(); }, "", ""},
        Case{"CreateWithoutUser",
             [] {
               auto req = Create();
               // With only the user missing, both reports name just that one rule.
               req->clear_user();
               return req;
             },
             kCreateUser, kCreateUser},
        Case{"CreateEmptyNameNoUser", Build<cp::InstanceServiceCreateRequest>([](auto&) {}),
             "invalid InstanceServiceCreateRequest.InstanceName: value length must be at least 1 "
             "runes",
             Join({"invalid InstanceServiceCreateRequest.InstanceName: value length must be at "
                   "least 1 runes",
                   kCreateUser})},
        Case{"CreatePlanUndeclared",
             [] {
               auto req = Create();
               // 4 is not among PlanType's declared numbers, so the defined-values rule fires, not
               // the list rule that the QBD request uses.
               req->set_plan_type(static_cast<cp::PlanType>(4));
               return req;
             },
             "invalid InstanceServiceCreateRequest.PlanType: value must be one of the defined enum "
             "values",
             "invalid InstanceServiceCreateRequest.PlanType: value must be one of the defined enum "
             "values"},
        Case{"CreateRegionUndeclared",
             [] {
               auto req = Create();
               req->set_region(static_cast<cp::Region>(3));
               return req;
             },
             "invalid InstanceServiceCreateRequest.Region: value must be one of the defined enum "
             "values",
             "invalid InstanceServiceCreateRequest.Region: value must be one of the defined enum "
             "values"},
        Case{"CreateSnapshotUpperCaseUuid",
             [] {
               auto req = Create();
               // Upper-case hex passes, so the UUID check is not limited to lower case.
               req->set_snapshot_id(kUuid);
               return req;
             },
             "", ""},
        Case{"CreateSnapshotWord",
             [] {
               auto req = Create();
               // A plain word fails, and the report ends with the UUID parser's own cause.
               req->set_snapshot_id("latest");
               return req;
             },
             kSnapshot, kSnapshot},
        Case{"CreateSnapshotTrailingNewline",
             [] {
               auto req = Create();
               // One trailing newline makes an otherwise valid UUID fail, so the whole string must
               // match, not just a prefix.
               req->set_snapshot_id(std::string(kUuid) + "\n");
               return req;
             },
             kSnapshot, kSnapshot},
        Case{"QbdEmpty", Build<cp::InstanceServiceCreateWithQbdAccountRequest>([](auto&) {}),
             "invalid InstanceServiceCreateWithQbdAccountRequest.InstanceName: value length must "
             "be at least 1 runes",
             Join({"invalid InstanceServiceCreateWithQbdAccountRequest.InstanceName: value length "
                   "must be at least 1 runes",
                   "invalid InstanceServiceCreateWithQbdAccountRequest.Email: value length must be "
                   "at least 1 runes",
                   "invalid InstanceServiceCreateWithQbdAccountRequest.Version: value length must "
                   "be at least 1 runes",
                   kPlanList})},
        Case{"QbdPlanCanopy",
             [] {
               auto req = CreateWithQbd();
               // CANOPY is the third listed plan and passes.
               req->set_plan_type(cp::PLAN_TYPE_CANOPY);
               return req;
             },
             "", ""},
        Case{"QbdPlanUnspecified",
             [] {
               auto req = CreateWithQbd();
               // UNSPECIFIED is a declared value but is not in the list, so the report names the
               // allowed plans, the same text QbdEmpty gets for its unset plan.
               req->set_plan_type(cp::PLAN_TYPE_UNSPECIFIED);
               return req;
             },
             kPlanList, kPlanList},
        Case{"ShopStatusDemoshop", Build<cp::InstanceServiceSetShopStatusRequest>([](auto& r) {
               r.set_instance_id(kId);
               r.set_shop_status(cp::SHOP_STATUS_DEMOSHOP);
             }),
             "", ""},
        Case{"ShopStatusUndeclared", Build<cp::InstanceServiceSetShopStatusRequest>([](auto& r) {
               r.set_instance_id(kId);
               // 7 names no ShopStatus, so only the enum rule fails; the id is a valid 22
               // characters.
               r.set_shop_status(static_cast<cp::ShopStatus>(7));
             }),
             "invalid InstanceServiceSetShopStatusRequest.ShopStatus: value must be one of the "
             "defined enum values",
             "invalid InstanceServiceSetShopStatusRequest.ShopStatus: value must be one of the "
             "defined enum values"},
        Case{"SetPlanZeroPlan", Build<cp::InstanceServiceSetPlanRequest>([](auto& r) {
               r.set_instance_id(kId);
               // An empty plan message is present and none of its unset fields triggers a rule, so
               // both validators pass.
               r.mutable_plan();
             }),
             "", ""},
        Case{"GetIdOf21Runes", Build<cp::InstanceServiceGetRequest>([](auto& r) {
               // 21 ASCII characters is one short of the 22-rune minimum.
               r.set_instance_id(kId.substr(1));
             }),
             kGetShort, kGetShort},
        Case{"GetIdOf21AsciiAndOneTwoByte", Build<cp::InstanceServiceGetRequest>([](auto& r) {
               // Lengths count runes, not bytes: 21 ASCII characters plus one two-byte UTF-8
               // character make 23 bytes but exactly 22 runes, which passes.
               r.set_instance_id(kId.substr(1) + "\xc3\xa4");
             }),
             "", ""},
        Case{"GetIdOf11TwoByte", Build<cp::InstanceServiceGetRequest>([](auto& r) {
               std::string id;
               for (int i = 0; i < 11; ++i) id += "\xc3\xa4";
               // Eleven two-byte characters make 22 bytes but only 11 runes, so the id fails where
               // a byte count would have passed it.
               r.set_instance_id(id);
             }),
             kGetShort, kGetShort},
        Case{"GetResponseWithoutInstance", Build<cp::InstanceServiceGetResponse>([](auto&) {}), "",
             ""},
        Case{"IsNameAvailableEmpty", Build<cp::InstanceServiceIsNameAvailableRequest>([](auto&) {}),
             "", ""}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Migration, Rules,
    testing::Values(
        Case{"ProcessValid", [] { return Process(); }, "", ""},
        Case{"ProcessEmpty", Build<cp::InstanceServiceProcessV1ToV2MigrationRequest>([](auto&) {}),
             ProcessMin("InstanceId", 22),
             Join({ProcessMin("InstanceId", 22), ProcessMin("InstanceName"),
                   "invalid InstanceServiceProcessV1ToV2MigrationRequest.User: value is required",
                   ProcessMin("S3Prefix"), ProcessMin("InstanceIdShort"), ProcessMin("Version"),
                   ProcessMin("OutpostId"), ProcessMin("ShopStatus"), ProcessMin("Salt"),
                   ProcessMin("Secret"), ProcessMin("SourceAccountId")})},
        Case{"ProcessNestedFailures",
             [] {
               auto req = Process();
               req->add_custom_domains()->set_domain("a");
               req->add_custom_domains()->set_domain("b");
               // The third domain is empty, giving CustomDomains[2]; Validate stops there even
               // though the mail config added below also fails.
               req->add_custom_domains();
               auto* config = req->add_mail_configs();
               // The mail config has no domain and its one record lacks a type, so ValidateAll
               // reports both inside one caused-by, joined by "; ".
               AddRecord(config)->clear_type();
               return req;
             },
             kProcessDomain,
             Join({kProcessDomain,
                   "invalid InstanceServiceProcessV1ToV2MigrationRequest.MailConfigs[0]: embedded "
                   "message failed validation | caused by: invalid MailConfig.Domain: value length "
                   "must be at least 1 runes; invalid MailConfig.DkimRecords[0]: embedded message "
                   "failed validation | caused by: invalid DNSRecord.Type: value length must be at "
                   "least 1 runes"})},
        Case{"ProcessDnsRecordName",
             [] {
               auto req = Process();
               auto* config = req->add_mail_configs();
               config->set_domain("mail.example");
               AddRecord(config);
               // The first record is complete and the second lacks a name, so the report's index
               // is DkimRecords[1]; the config's domain is set, which leaves that as the only
               // failure.
               AddRecord(config)->clear_name();
               return req;
             },
             "invalid InstanceServiceProcessV1ToV2MigrationRequest.MailConfigs[0]: embedded "
             "message failed validation | caused by: invalid MailConfig.DkimRecords[1]: embedded "
             "message failed validation | caused by: invalid DNSRecord.Name: value length must be "
             "at least 1 runes",
             "invalid InstanceServiceProcessV1ToV2MigrationRequest.MailConfigs[0]: embedded "
             "message failed validation | caused by: invalid MailConfig.DkimRecords[1]: embedded "
             "message failed validation | caused by: invalid DNSRecord.Name: value length must be "
             "at least 1 runes"},
        Case{"FinalizeDomainBetweenPrefixAndOutpost",
             Build<cp::InstanceServiceFinalizeV1ToV2MigrationRequest>([](auto& r) {
               // One empty domain entry adds its nested report to ValidateAll's list between
               // S3Prefix and OutpostId; every string is also empty, so Validate reports
               // InstanceId first.
               r.add_custom_domains();
             }),
             "invalid InstanceServiceFinalizeV1ToV2MigrationRequest.InstanceId: value length must "
             "be at least 22 runes",
             Join({"invalid InstanceServiceFinalizeV1ToV2MigrationRequest.InstanceId: value "
                   "length must be at least 22 runes",
                   "invalid InstanceServiceFinalizeV1ToV2MigrationRequest.S3Prefix: value length "
                   "must be at least 1 runes",
                   "invalid InstanceServiceFinalizeV1ToV2MigrationRequest.CustomDomains[0]: "
                   "embedded message failed validation | caused by: invalid CustomDomain.Domain: "
                   "value length must be at least 1 runes",
                   "invalid InstanceServiceFinalizeV1ToV2MigrationRequest.OutpostId: value length "
                   "must be at least 1 runes",
                   "invalid InstanceServiceFinalizeV1ToV2MigrationRequest.S3Bucket: value length "
                   "must be at least 1 runes"})},
        Case{"QueueUrlOf21Runes", Build<cp::InstanceServiceGetQueueURLRequest>([](auto& r) {
               // The queue URL request applies the same 22-rune minimum as the get request.
               r.set_instance_id(kId.substr(1));
             }),
             kQueueShort, kQueueShort},
        Case{"MigrationServiceAnything",
             Build<cp::MigrationServiceImportRequest>([](auto& r) { r.add_migrations(); }), "", ""},
        Case{"VersionWithNestedTasks",
             Build<corvana::stellarch::search::version::Version>([](auto& v) {
               // Nested records with only a start time set pass both validators.
               v.add_metadata()->add_ecs_services()->add_tasks()->mutable_started_at();
             }),
             "", ""}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Infrastructure, Rules,
    testing::Values(
        Case{"SignalEmpty",
             Build<cp::InfrastructureServiceSendTemporalWorkflowSignalRequest>([](auto&) {}),
             "invalid InfrastructureServiceSendTemporalWorkflowSignalRequest.WorkflowId: value "
             "length must be at least 1 runes",
             Join({"invalid InfrastructureServiceSendTemporalWorkflowSignalRequest.WorkflowId: "
                   "value length must be at least 1 runes",
                   "invalid InfrastructureServiceSendTemporalWorkflowSignalRequest.WorkflowRunId: "
                   "value length must be at least 1 runes",
                   "invalid InfrastructureServiceSendTemporalWorkflowSignalRequest.Signal: value "
                   "length must be at least 1 runes"})},
        Case{"ExecutionStatusWithoutRun",
             Build<cp::InfrastructureServiceGetTemporalWorkflowExecutionStatusRequest>([](auto& r) {
               // One two-byte character is one rune, enough for the one-rune minimum, and this
               // request needs no run id.
               r.set_workflow_id("\xc3\xa4");
             }),
             "", ""},
        Case{"StatusWithoutRun",
             Build<cp::InfrastructureServiceGetTemporalWorkflowStatusRequest>([](auto& r) {
               // The same input fails here because this request also requires a run id.
               r.set_workflow_id("\xc3\xa4");
             }),
             "invalid InfrastructureServiceGetTemporalWorkflowStatusRequest.WorkflowRunId: value "
             "length must be at least 1 runes",
             "invalid InfrastructureServiceGetTemporalWorkflowStatusRequest.WorkflowRunId: value "
             "length must be at least 1 runes"},
        Case{"ExecutionStatusTimedOut",
             Build<cp::InfrastructureServiceGetTemporalWorkflowExecutionStatusResponse>(
                 [](auto& r) { r.set_status(cp::WORKFLOW_EXECUTION_STATUS_TIMED_OUT); }),
             "", ""},
        Case{"ExecutionStatusUndeclared",
             Build<cp::InfrastructureServiceGetTemporalWorkflowExecutionStatusResponse>(
                 [](auto& r) { r.set_status(static_cast<cp::WorkflowExecutionStatus>(8)); }),
             "invalid InfrastructureServiceGetTemporalWorkflowExecutionStatusResponse.Status: "
             "value must be one of the defined enum values",
             "invalid InfrastructureServiceGetTemporalWorkflowExecutionStatusResponse.Status: "
             "value must be one of the defined enum values"},
        Case{"DownloadUndeclared",
             Build<cp::InfrastructureServiceGetOrvoDownloadURLRequest>([](auto& r) {
               r.set_architecture(static_cast<cp::Architecture>(3));
               // Both enum numbers are undeclared; Validate stops at Architecture and ValidateAll
               // adds Os.
               r.set_os(static_cast<cp::OS>(9));
             }),
             "invalid InfrastructureServiceGetOrvoDownloadURLRequest.Architecture: value must be "
             "one of the defined enum values",
             Join({"invalid InfrastructureServiceGetOrvoDownloadURLRequest.Architecture: value "
                   "must be one of the defined enum values",
                   "invalid InfrastructureServiceGetOrvoDownloadURLRequest.Os: value must be one "
                   "of the defined enum values"})},
        Case{"StepsOneAndThreeFail",
             Build<cp::InfrastructureServiceGetTemporalWorkflowStatusResponse>([](auto& r) {
               // Statuses 0 and 4 pass while 5 and 9 fail the enum rule, so the failing steps sit
               // at indexes 1 and 3, and Validate reports only Steps[1].
               for (int status : {0, 5, 4, 9}) {
                 r.add_steps()->set_status(static_cast<cp::WorkflowStatus>(status));
               }
             }),
             kStep,
             Join({kStep,
                   "invalid InfrastructureServiceGetTemporalWorkflowStatusResponse.Steps[3]: "
                   "embedded message failed validation | caused by: invalid "
                   "TemporalWorkflowStatusStep.Status: value must be one of the defined enum "
                   "values"})}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace orvo::api
