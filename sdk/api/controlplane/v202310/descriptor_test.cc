// What the registered descriptors tell the serving side: permission strings, positions in the
// file, method order and field rules.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/acl.pb.h"
#include "validate/validate.pb.h"

namespace orvo::api {
namespace {

namespace pb = google::protobuf;

// Ends with a dot, so the short names in the tables join it to form full message, service and
// field names.
constexpr char kPackage[] = "corvana.stellarch.controlplane.v202310.";

// The pool that holds the descriptors of the generated proto files compiled into this binary.
const pb::DescriptorPool& Pool() { return *pb::DescriptorPool::generated_pool(); }

// Null when no message of that full name is registered; each test asserts on this before using the
// result.
const pb::Descriptor* Message(const std::string& full_name) {
  return Pool().FindMessageTypeByName(full_name);
}

// One message and the acl option values it must carry, in order; an empty list means the option is
// absent.
struct AclCase {
  std::string message;  // below the control-plane package
  std::vector<std::string> acl;
  // Names the case by its message in test output instead of dumping the whole struct.
  friend void PrintTo(const AclCase& c, std::ostream* os) { *os << c.message; }
};

class Acl : public testing::TestWithParam<AclCase> {};

// Compares the full list, so extra, missing or reordered permissions all fail.
TEST_P(Acl, StandsOnTheGuardedMessage) {
  const AclCase& c = GetParam();
  // Joins the table's short name to the package.
  const pb::Descriptor* type = Message(kPackage + c.message);
  ASSERT_NE(type, nullptr) << c.message;
  const pb::MessageOptions& options = type->options();
  std::vector<std::string> got;
  // ExtensionSize counts the values of the repeated extension; it is zero for a message without
  // it, which gives an empty list.
  for (int i = 0; i < options.ExtensionSize(corvana::stellarch::common::acl); ++i) {
    got.push_back(options.GetExtension(corvana::stellarch::common::acl, i));
  }
  EXPECT_EQ(got, c.acl);
}

// Requests and responses are both listed, so a permission on the wrong side of a method fails too.
INSTANTIATE_TEST_SUITE_P(
    ControlPlane, Acl,
    testing::Values(AclCase{"InstanceServiceGetRequest", {"instance:Get"}},
                    AclCase{"InstanceServiceGetResponse", {}},
                    // Searches are guarded on the response.
                    AclCase{"InstanceServiceSearchRequest", {}},
                    AclCase{"InstanceServiceSearchResponse", {"instance:Search"}},
                    AclCase{"BackupServiceSearchResponse", {"backup:Search"}},
                    AclCase{"CacheServiceSearchResponse", {"cache:Search"}},
                    AclCase{"DatabaseServiceSearchResponse", {"database:Search"}},
                    AclCase{"MigrationServiceSearchRequest", {}},
                    AclCase{"MigrationServiceSearchResponse", {"migration:Search"}},
                    AclCase{"MigrationServiceImportRequest", {"migration:Import"}},
                    AclCase{"MailServiceGetMailRequest", {}},
                    AclCase{"MailServiceGetMailResponse", {"mail:Get"}},
                    AclCase{"MailServiceReindexRequest", {"mail:Reindex"}},
                    // The permission is not named after the method.
                    AclCase{"InstanceServiceProcessV1ToV2MigrationRequest",
                            {"instance:InitiateV1ToV2Migration"}},
                    AclCase{"InstanceServiceGetQueueURLRequest", {"instance:GetQueueURL"}},
                    AclCase{"InfrastructureServiceGetOrvoDownloadURLRequest",
                            {"infrastructure:GetOrvoDownloadURL"}},
                    AclCase{"TemporalWorkflowStatusStep", {}}));

// A fully qualified message name, the proto file that must declare it, and its index within that
// file.
struct IndexCase {
  std::string message;
  std::string file;
  int index;
  friend void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.message; }
};

class Index : public testing::TestWithParam<IndexCase> {};

// File and index are both checked, so moving a message to another file or reordering declarations
// within one breaks this.
TEST_P(Index, FollowsDeclarationOrder) {
  const IndexCase& c = GetParam();
  const pb::Descriptor* type = Message(c.message);
  ASSERT_NE(type, nullptr) << c.message;
  EXPECT_EQ(type->file()->name(), c.file);
  EXPECT_EQ(type->index(), c.index);
}

// Names here are full, unlike in the other tables, because some lie in packages outside the
// control plane.
INSTANTIATE_TEST_SUITE_P(
    Schemas, Index,
    testing::Values(
        IndexCase{"corvana.stellarch.controlplane.v202310.Plan",
                  "controlplane/v202310/instance.proto", 1},
        IndexCase{"corvana.stellarch.controlplane.v202310.Instance",
                  "controlplane/v202310/instance.proto", 14},
        IndexCase{"corvana.stellarch.controlplane.v202310.InstanceServiceReindexResponse",
                  "controlplane/v202310/instance.proto", 24},
        IndexCase{
            "corvana.stellarch.controlplane.v202310.InstanceServiceProcessV1ToV2MigrationRequest",
            "controlplane/v202310/instance.proto", 27},
        IndexCase{"corvana.stellarch.controlplane.v202310.InstanceServiceGetIdByNameResponse",
                  "controlplane/v202310/instance.proto", 40},
        IndexCase{"corvana.stellarch.controlplane.v202310.Migration",
                  "controlplane/v202310/migration.proto", 6},
        IndexCase{"corvana.stellarch.controlplane.v202310."
                  "InfrastructureServiceGetOrvoDownloadURLResponse",
                  "controlplane/v202310/infrastructure.proto", 8},
        IndexCase{"corvana.stellarch.search.rollout.RolloutTermQuery",
                  "search/rollout/search.proto", 16},
        IndexCase{"corvana.stellarch.search.rollout.RolloutStatistics",
                  "search/rollout/rollout.proto", 1},
        IndexCase{"corvana.stellarch.search.version.MetadataSort", "search/version/search.proto",
                  31},
        IndexCase{"corvana.stellarch.search.version.Task", "search/version/version.proto", 4}));

// A service and the exact order of its method names.
struct ServiceCase {
  std::string service;
  std::vector<std::string> methods;
  friend void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.service; }
};

class Service : public testing::TestWithParam<ServiceCase> {};

// Also requires each method to be unary and to carry an options message that is present but empty.
TEST_P(Service, ListsMethodsInOrderWithEmptyOptions) {
  const ServiceCase& c = GetParam();
  const pb::ServiceDescriptor* service = Pool().FindServiceByName(kPackage + c.service);
  ASSERT_NE(service, nullptr) << c.service;
  std::vector<std::string> got;
  for (int i = 0; i < service->method_count(); ++i) {
    const pb::MethodDescriptor* method = service->method(i);
    got.push_back(method->name());
    // Streaming in either direction fails the method, which is named in the message.
    EXPECT_FALSE(method->client_streaming() || method->server_streaming()) << method->name();
    // Copying to the descriptor proto shows whether an options message is set at all, not only
    // what it holds.
    pb::MethodDescriptorProto proto;
    method->CopyTo(&proto);
    EXPECT_TRUE(proto.has_options()) << method->name();
    // Present but serialising to zero bytes: an options block with no option set inside it.
    EXPECT_EQ(proto.options().ByteSizeLong(), 0u) << method->name();
  }
  EXPECT_EQ(got, c.methods);
}

// The lists are whole, so adding, removing or reordering a method must be reflected here.
INSTANTIATE_TEST_SUITE_P(
    ControlPlane, Service,
    testing::Values(ServiceCase{"InstanceService",
                                {"Create", "IsNameAvailable", "CreateWithQbdAccount", "Delete",
                                 "Restore", "SetShopStatus", "SetPlan", "Get", "SetEnvVars",
                                 "SetTags", "GetIdByName", "Search", "Reindex", "ClearHTTPCache",
                                 "ProcessV1ToV2Migration", "FinalizeV1ToV2Migration",
                                 "GetQueueURL"}},
                    ServiceCase{"BackupService", {"Search"}},
                    ServiceCase{"CacheService", {"Search"}},
                    ServiceCase{"DatabaseService", {"Search"}},
                    ServiceCase{"MailService", {"GetMail", "Search", "Reindex"}},
                    ServiceCase{"InfrastructureService",
                                {"SendTemporalWorkflowSignal", "GetTemporalWorkflowStatus",
                                 "GetTemporalWorkflowExecutionStatus", "GetOrvoDownloadURL"}},
                    ServiceCase{"MigrationService", {"Reindex", "Search", "Import"}}));

// The rule kinds that need more than a minimum length, and a field that looks guarded but is not.
struct RuleCase {
  std::string field;  // message.field below the control-plane package
  std::string rules;  // text form of the validate.rules option, empty for none
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.field; }
};

class Rule : public testing::TestWithParam<RuleCase> {};

TEST_P(Rule, IsDeclared) {
  const RuleCase& c = GetParam();
  // The field is looked up as message and field joined by a dot, after the package prefix.
  const pb::FieldDescriptor* field = Pool().FindFieldByName(kPackage + c.field);
  ASSERT_NE(field, nullptr) << c.field;
  // The rules are compared in their one-line text form, so any added or changed constraint gives a
  // different string, and an unset option prints as empty.
  EXPECT_EQ(field->options().GetExtension(validate::rules).ShortDebugString(), c.rules);
}

// The plan_type fields of the two create requests differ: one accepts only the values 1 to 3, the
// other any defined enum value.
INSTANTIATE_TEST_SUITE_P(
    ControlPlane, Rule,
    testing::Values(
        RuleCase{"InstanceServiceCreateWithQbdAccountRequest.plan_type",
                 "enum { in: 1 in: 2 in: 3 }"},
        RuleCase{"InstanceServiceCreateRequest.plan_type", "enum { defined_only: true }"},
        RuleCase{"InstanceServiceCreateRequest.snapshot_id",
                 "string { uuid: true ignore_empty: true }"},
        RuleCase{"InstanceServiceCreateRequest.user", "message { required: true }"},
        RuleCase{"InstanceServiceClearHTTPCacheRequest.instance_id", "string { min_len: 22 }"},
        RuleCase{"InstanceServiceIsNameAvailableRequest.instance_name", ""},
        RuleCase{"InfrastructureServiceGetTemporalWorkflowExecutionStatusRequest.workflow_run_id",
                 ""},
        RuleCase{"InfrastructureServiceGetTemporalWorkflowExecutionStatusResponse.status",
                 "enum { defined_only: true }"}));

// Fields are checked in declaration order, so custom_domains (8) sits between 2 and 4.
TEST(Declaration, FinalizeRequestKeepsCustomDomainsThird) {
  // kPackage is a char array, so it is wrapped in std::string before appending.
  const pb::Descriptor* type =
      Message(std::string(kPackage) + "InstanceServiceFinalizeV1ToV2MigrationRequest");
  ASSERT_NE(type, nullptr);
  std::vector<int> numbers;
  // field(i) follows declaration order, not field number, which is why 8 comes third.
  for (int i = 0; i < type->field_count(); ++i) numbers.push_back(type->field(i)->number());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 8, 4, 5}));
}

}  // namespace
}  // namespace orvo::api
