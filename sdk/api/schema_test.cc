// Shape of the common schema and the search model as registered at start, and the search
// model's validators, which carry no rules and only walk nested messages.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <string>

#include "common/acl.pb.h"
#include "common/health.pb.h"
#include "common/resource_selector.pb.h"
#include "search/backup/backup.pb.h"
#include "search/backup/search.pb.h"
#include "search/instance/instance.pb.h"
#include "search/instance/search.pb.h"
#include "search/search.pb.h"

namespace orvo::api {
namespace {

namespace common = corvana::stellarch::common;
namespace search = corvana::stellarch::search;
using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;

// Returns null when no linked object has registered a file of that path in the generated pool.
const FileDescriptor* File(const std::string& name) {
  return DescriptorPool::generated_pool()->FindFileByName(name);
}

TEST(SchemaTest, EveryFileIsRegistered) {
  // Most of these files are referenced by nothing in this test: they are found only if the
  // library's objects were all linked.
  const char* files[] = {
      "common/acl.proto",
      "common/health.proto",
      "common/resource_selector.proto",
      "common/shop_status.proto",
      "common/tier.proto",
      "validate/validate.proto",
      "search/search.proto",
      "search/backup/backup.proto",
      "search/backup/search.proto",
      "search/cache/cache.proto",
      "search/cache/search.proto",
      "search/database/database.proto",
      "search/database/search.proto",
      "search/instance/instance.proto",
      "search/instance/search.proto",
      "search/mail/mail.proto",
      "search/mail/search.proto",
      "search/opensearch/opensearch.proto",
      "search/opensearch/search.proto",
      "search/snapshot/snapshot.proto",
      "search/snapshot/search.proto",
  };
  // Streaming the name makes a failure say which file is missing.
  for (const char* name : files) EXPECT_NE(File(name), nullptr) << name;
}

TEST(SchemaTest, SearchFileTypeTables) {
  // The file is reached through one of its message types, so this test also holds if the earlier
  // lookup by path fails.
  const FileDescriptor& file = *search::AggregationResult::descriptor()->file();
  EXPECT_EQ(file.message_type_count(), 9);
  EXPECT_EQ(file.enum_type_count(), 1);
  int map_entries = 0;
  for (int i = 0; i < file.message_type_count(); ++i) {
    // Only the direct nested types of each top-level message are added; types nested deeper are
    // not counted.
    map_entries += file.message_type(i)->nested_type_count();
  }
  EXPECT_EQ(map_entries, 7);
}

// Every kind's family is the backup family under its own prefix and field enum.
TEST(SchemaTest, FamiliesMatchTheBackupFamily) {
  // The backup file is the reference that every other kind is compared against.
  const FileDescriptor& backup = *File("search/backup/search.proto");
  // Each pair gives the prefix used for message and enum names and the directory used in the path
  // and the package.
  const std::pair<std::string, std::string> kinds[] = {
      {"Cache", "cache"}, {"Database", "database"},     {"Instance", "instance"},
      {"Mail", "mail"},   {"Opensearch", "opensearch"}, {"Snapshot", "snapshot"},
  };
  for (const auto& [prefix, dir] : kinds) {
    const FileDescriptor* file = File("search/" + dir + "/search.proto");
    ASSERT_NE(file, nullptr) << dir;
    EXPECT_EQ(file->package(), "corvana.stellarch.search." + dir);
    // Asserted, because the loop below indexes 16 messages in both files.
    ASSERT_EQ(file->message_type_count(), 16) << dir;
    ASSERT_EQ(file->enum_type_count(), 1) << dir;
    EXPECT_EQ(file->enum_type(0)->name(), prefix + "Field");
    for (int i = 0; i < 16; ++i) {
      const auto& want = *backup.message_type(i);
      const auto& got = *file->message_type(i);
      // The reference name loses its six-letter "Backup" prefix and gains the kind's prefix; for
      // the Cache kind, BackupSearchRequest must appear as CacheSearchRequest.
      EXPECT_EQ(got.name(), prefix + want.name().substr(std::string("Backup").size()));
      // Asserted, so the field loop stays inside both messages.
      ASSERT_EQ(got.field_count(), want.field_count()) << got.name();
      for (int f = 0; f < want.field_count(); ++f) {
        // Each field is compared as its serialized descriptor proto, covering name, number, label,
        // type, JSON name and options such as rules. The type name is cleared first because
        // message and enum fields refer to each kind's own types.
        google::protobuf::FieldDescriptorProto a, b;
        want.field(f)->CopyTo(&a);
        got.field(f)->CopyTo(&b);
        a.clear_type_name();
        b.clear_type_name();
        EXPECT_EQ(a.SerializeAsString(), b.SerializeAsString()) << got.field(f)->full_name();
      }
    }
  }
}

TEST(SchemaTest, CommonOptions) {
  const auto& request = common::HealthServiceCheckRequest::descriptor()->options();
  // The acl option is repeated, as checked below, so presence is a count, not a flag.
  ASSERT_EQ(request.ExtensionSize(common::acl), 1);
  EXPECT_EQ(request.GetExtension(common::acl, 0), "health:Check");
  EXPECT_EQ(common::HealthServiceCheckResponse::descriptor()->options().ExtensionSize(common::acl),
            0);

  const FileDescriptor& acl = *File("common/acl.proto");
  ASSERT_EQ(acl.extension_count(), 3);
  // Each tuple holds the name, the field number and the JSON name; the JSON name turns underscores
  // into lower camel case.
  const std::tuple<std::string, int, std::string> extensions[] = {
      {"acl", 51234, "acl"},
      {"isg", 52332, "isg"},
      {"instance_signature", 52333, "instanceSignature"}};
  // The extensions are read by index, so this relies on their declaration order in acl.proto.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(acl.extension(i)->name(), std::get<0>(extensions[i]));
    EXPECT_EQ(acl.extension(i)->number(), std::get<1>(extensions[i]));
    EXPECT_EQ(acl.extension(i)->json_name(), std::get<2>(extensions[i]));
  }
  EXPECT_TRUE(acl.extension(0)->is_repeated());
  // This option extends FieldOptions, so it applies to fields, not to messages.
  EXPECT_EQ(acl.extension(2)->containing_type()->full_name(), "google.protobuf.FieldOptions");
}

TEST(SchemaTest, InstanceRecordImports) {
  const FileDescriptor& file = *search::instance::Instance::descriptor()->file();
  const char* imports[] = {"common/acl.proto",
                           "common/shop_status.proto",
                           "common/tier.proto",
                           "google/protobuf/timestamp.proto",
                           "search/instance/search.proto",
                           "validate/validate.proto"};
  ASSERT_EQ(file.dependency_count(), 6);
  // The imports are compared in the order they are declared in the file.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(file.dependency(i)->name(), imports[i]);
}

template <typename M>
void ExpectValid(const M& message) {
  // Both modes are checked, since each runs its own walk.
  EXPECT_EQ(message.Validate(), nullptr);
  EXPECT_EQ(message.ValidateAll(), nullptr);
}

// The search model has no rules, so deep trees, undefined enum values, extreme timestamps and
// empty map keys must all pass.
TEST(SearchValidationTest, AlwaysPasses) {
  search::AggregationResult result;
  ExpectValid(result);
  // Ten levels through the aggregations of terms items, and a default map value.
  search::TermsAggregationResult* level = &(*result.mutable_term_aggregations())["top"];
  for (int i = 0; i < 10; ++i) {
    // Each step nests one list element and one map value deeper, so the walker recurses once per
    // level.
    level = &(*level->add_items()->mutable_aggregations())["sub"];
  }
  (*result.mutable_date_histogram_aggregations())["empty"];
  ExpectValid(result);

  search::backup::BackupSearchRequest request;
  search::backup::BackupTermAggregation* aggregation = request.add_term_aggregations();
  // Each add_aggs call nests a new aggregation inside the previous one.
  for (int i = 0; i < 10; ++i) aggregation = aggregation->add_aggs();
  request.add_filters_aggregations()->add_filters()->mutable_must_not()->add_range_query();
  // An enum value cast from 99 passes because this field carries no rule.
  request.add_term_query()->set_field(static_cast<search::backup::BackupField>(99));
  ExpectValid(request);

  search::backup::Backup backup;
  ExpectValid(backup);
  // Timestamps belong to google.protobuf and are not entered, so out-of-range seconds and negative
  // nanos pass.
  backup.mutable_created_at()->set_seconds(INT64_MAX);
  backup.mutable_finished_at()->set_nanos(-5);
  ExpectValid(backup);

  search::instance::Instance instance;
  instance.add_custom_domains();
  // Two identical default entries pass because nothing here requires list elements to be unique.
  instance.add_custom_domains();
  (*instance.mutable_env_vars())[""] = "";
  ExpectValid(instance);

  // Temporaries bind to the const reference parameter of ExpectValid.
  ExpectValid(common::ResourceSelector());
  ExpectValid(common::HealthServiceCheckResponse());
}

}  // namespace
}  // namespace orvo::api
