// Wire and JSON forms of the search model, byte for byte.
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "search/backup/backup.pb.h"
#include "search/backup/search.pb.h"
#include "search/cache/cache.pb.h"
#include "search/cache/search.pb.h"
#include "search/database/database.pb.h"
#include "search/database/search.pb.h"
#include "search/instance/instance.pb.h"
#include "search/instance/search.pb.h"
#include "search/mail/mail.pb.h"
#include "search/mail/search.pb.h"
#include "search/opensearch/opensearch.pb.h"
#include "search/opensearch/search.pb.h"
#include "search/search.pb.h"
#include "search/snapshot/search.pb.h"
#include "search/snapshot/snapshot.pb.h"

namespace orvo::api {
namespace {

namespace search = corvana::stellarch::search;
using google::protobuf::Message;
using MessagePtr = std::unique_ptr<Message>;

// Builds a default M, lets fill set its fields and returns it as a Message, so that cases of
// different types share one Case shape.
template <typename M>
MessagePtr Make(const std::function<void(M&)>& fill) {
  auto message = std::make_unique<M>();
  fill(*message);
  return message;
}

// build makes a fresh message on each call; expected holds either its exact wire bytes (WireTest)
// or its exact JSON text (JsonTest).
struct Case {
  std::string name;
  std::function<MessagePtr()> build;
  std::string expected;
};

// gtest prints a parameter with this on failure, so reports show the case name rather than the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// gtest needs each suffix to be unique within a suite and made only of letters, digits and
// underscores; every name in both lists meets this.
std::string Name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class WireTest : public testing::TestWithParam<Case> {};

TEST_P(WireTest, EncodesAndDecodes) {
  MessagePtr message = GetParam().build();
  EXPECT_EQ(message->SerializeAsString(), GetParam().expected);
  // Decoding is checked by parsing the expected bytes into a fresh instance of the same type and
  // re-encoding it, which must give the same bytes back.
  MessagePtr decoded(message->New());
  ASSERT_TRUE(decoded->ParseFromString(GetParam().expected));
  EXPECT_EQ(decoded->SerializeAsString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Search, WireTest,
    testing::Values(
        Case{"BackupNewestFirst",
             [] {
               return Make<search::backup::BackupSort>([](auto& m) {
                 // Field 1 (tag 0x08) carries BACKUP_FIELD_CREATED_AT as 9, and field 2 (tag 0x10)
                 // carries SORT_ORDER_DESC as 1.
                 m.set_field(search::backup::BACKUP_FIELD_CREATED_AT);
                 m.set_order(search::SORT_ORDER_DESC);
               });
             },
             std::string("\x08\x09\x10\x01")},
        Case{"SnapshotNewestFirst",
             [] {
               return Make<search::snapshot::SnapshotSort>([](auto& m) {
                 // Same shape as the backup sort, but SNAPSHOT_FIELD_CREATED_AT is encoded as 2.
                 m.set_field(search::snapshot::SNAPSHOT_FIELD_CREATED_AT);
                 m.set_order(search::SORT_ORDER_DESC);
               });
             },
             std::string("\x08\x02\x10\x01")},
        Case{"AscendingIsTwo",
             [] {
               // Only the order is set. The field stays at zero and is left out, so only tag 0x10
               // remains, with SORT_ORDER_ASC as 2.
               return Make<search::cache::CacheSort>(
                   [](auto& m) { m.set_order(search::SORT_ORDER_ASC); });
             },
             std::string("\x10\x02")},
        Case{"CacheCapacityIsFive",
             [] {
               // Pins CACHE_FIELD_CAPACITY at 5; the next case pins DATABASE_FIELD_CAPACITY at 6.
               return Make<search::cache::CacheSort>(
                   [](auto& m) { m.set_field(search::cache::CACHE_FIELD_CAPACITY); });
             },
             std::string("\x08\x05")},
        Case{"DatabaseCapacityIsSix",
             [] {
               return Make<search::database::DatabaseSort>(
                   [](auto& m) { m.set_field(search::database::DATABASE_FIELD_CAPACITY); });
             },
             std::string("\x08\x06")},
        Case{"SizeAndOneTermQuery",
             [] {
               // size is field 2 (0x10 0x01). The term query is field 4 (0x22) with length 5,
               // holding value "x" as field 1 and BACKUP_FIELD_ID as 1 in field 2.
               return Make<search::backup::BackupSearchRequest>([](auto& m) {
                 m.set_size(1);
                 auto* term = m.add_term_query();
                 term->set_value("x");
                 term->set_field(search::backup::BACKUP_FIELD_ID);
               });
             },
             std::string("\x10\x01\x22\x05\x0a\x01x\x10\x01")},
        Case{"EmptyRequest", [] { return Make<search::backup::BackupSearchRequest>([](auto&) {}); },
             ""},
        Case{"CaseInsensitiveMatch",
             [] {
               // match_query is field 5 (0x2a, length 4): INSTANCE_FIELD_INSTANCE_NAME is encoded
               // as 3 in field 2, and case_insensitive true as 1 in field 4.
               return Make<search::instance::InstanceSearchRequest>([](auto& m) {
                 auto* match = m.add_match_query();
                 match->set_field(search::instance::INSTANCE_FIELD_INSTANCE_NAME);
                 match->set_case_insensitive(true);
               });
             },
             std::string("\x2a\x04\x10\x03\x20\x01")},
        Case{"NotExistsAndExists",
             [] {
               // exists (field 6, 0x32) holds MAIL_FIELD_RECIPIENT_DOMAIN as 7, and not_exists
               // (field 7, 0x3a) holds MAIL_FIELD_ID as 1.
               return Make<search::mail::MailSearchRequest>([](auto& m) {
                 m.add_exists()->set_field(search::mail::MAIL_FIELD_RECIPIENT_DOMAIN);
                 m.add_not_exists()->set_field(search::mail::MAIL_FIELD_ID);
               });
             },
             std::string("\x32\x02\x08\x07\x3a\x02\x08\x01")},
        Case{"SnapshotStoragePathIsEight",
             [] {
               // The three snapshot term-query cases pin enum numbers 8, 9 and 10 in field 2 (tag
               // 0x10) of the query.
               return Make<search::snapshot::SnapshotTermQuery>(
                   [](auto& m) { m.set_field(search::snapshot::SNAPSHOT_FIELD_STORAGE_PATH); });
             },
             std::string("\x10\x08")},
        Case{"SnapshotDatabaseSizeIsNine",
             [] {
               return Make<search::snapshot::SnapshotTermQuery>(
                   [](auto& m) { m.set_field(search::snapshot::SNAPSHOT_FIELD_DATABASE_SIZE); });
             },
             std::string("\x10\x09")},
        Case{"SnapshotUserdataFilesIsTen",
             [] {
               return Make<search::snapshot::SnapshotTermQuery>(
                   [](auto& m) { m.set_field(search::snapshot::SNAPSHOT_FIELD_USERDATA_FILES); });
             },
             std::string("\x10\x0a")},
        Case{"UndefinedFieldNumberKept",
             [] {
               return Make<search::instance::InstanceSearchRequest>([](auto& m) {
                 // 31 names no InstanceField value, yet it is stored and written out as 0x1f
                 // rather than dropped.
                 m.add_term_query()->set_field(static_cast<search::instance::InstanceField>(31));
               });
             },
             std::string("\x22\x02\x10\x1f")},
        Case{"BackupSizeAboveTwoToThe63",
             [] {
               // size (field 3, 0x18) at 2^64 - 1 takes the full ten-byte varint: nine 0xff bytes,
               // then 0x01. compressed_size (field 4, 0x20) at 2^63 is nine 0x80 bytes, then 0x01.
               return Make<search::backup::Backup>([](auto& m) {
                 m.set_size(std::numeric_limits<uint64_t>::max());
                 m.set_compressed_size(uint64_t{1} << 63);
               });
             },
             std::string("\x18\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01"
                         "\x20\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01")},
        Case{"MailSourceIsEight",
             [] { return Make<search::mail::Mail>([](auto& m) { m.set_source("s"); }); },
             std::string("\x42\x01s")},
        Case{"OpensearchTagsKeepOrderAndRepeats",
             [] {
               // Repeated strings keep their insertion order and their duplicates: three field-5
               // records (0x2a) for b, a, b.
               return Make<search::opensearch::Opensearch>([](auto& m) {
                 m.add_tags("b");
                 m.add_tags("a");
                 m.add_tags("b");
               });
             },
             std::string("\x2a\x01"
                         "b\x2a\x01"
                         "a\x2a\x01"
                         "b")},
        Case{"NestedTermsAggregation",
             [] {
               // doc_count 2 is field 2. The map is field 3, holding one 10-byte entry: key "n" is
               // field 1, and the value (field 2, 5 bytes) holds one item with key "k".
               return Make<search::TermsAggregationItem>([](auto& m) {
                 m.set_doc_count(2);
                 (*m.mutable_aggregations())["n"].add_items()->set_key("k");
               });
             },
             std::string("\x10\x02\x1a\x0a\x0a\x01n\x12\x05\x0a\x03\x0a\x01k")}),
    Name);

// Numbers 12 to 19 are unassigned in every request; whatever arrives there is written out again.
TEST(UnknownFieldsTest, KeptOnReencode) {
  // 0x10 0x01 sets field 2. Tag 0x60 is field 12 with varint 5, and tag 0x9a 0x01 is field 19 with
  // the one-byte string "z", the two ends of the unassigned range.
  const std::string wire("\x10\x01\x60\x05\x9a\x01\x01z", 8);
  const Message* requests[] = {
      &search::backup::BackupSearchRequest::default_instance(),
      &search::cache::CacheSearchRequest::default_instance(),
      &search::database::DatabaseSearchRequest::default_instance(),
      &search::instance::InstanceSearchRequest::default_instance(),
      &search::mail::MailSearchRequest::default_instance(),
      &search::opensearch::OpensearchSearchRequest::default_instance(),
      &search::snapshot::SnapshotSearchRequest::default_instance(),
  };
  // New() gives an empty message of each prototype's concrete type, so one loop covers all seven
  // request types. The type name labels which one failed.
  for (const Message* prototype : requests) {
    MessagePtr request(prototype->New());
    ASSERT_TRUE(request->ParseFromString(wire)) << prototype->GetTypeName();
    EXPECT_EQ(request->SerializeAsString(), wire) << prototype->GetTypeName();
  }
}

TEST(RecordsTest, CacheAndDatabaseShareTheirWireForm) {
  search::cache::Cache cache;
  cache.set_id("c1");
  cache.set_primary_endpoint("primary");
  cache.set_reader_endpoint("reader");
  // Setting seconds on both timestamps makes them non-empty, so they are written and take part in
  // the byte comparison.
  cache.mutable_maintenance_at()->set_seconds(5);
  cache.mutable_created_at()->set_seconds(6);
  cache.set_capacity(10);
  cache.set_reserved_capacity(10);
  cache.set_outpost_id("o1");
  cache.add_tags("t");
  search::database::Database database;
  // The cache's bytes are read as a Database: reserved_capacity must come back as 10, and
  // re-encoding must reproduce the cache's bytes exactly.
  ASSERT_TRUE(database.ParseFromString(cache.SerializeAsString()));
  EXPECT_EQ(database.reserved_capacity(), 10);
  EXPECT_EQ(database.SerializeAsString(), cache.SerializeAsString());
}

TEST(RecordsTest, RepeatedMapKeyKeepsTheLaterValue) {
  // env_vars (field 20) twice with key "k": values "1", then "2".
  const std::string entry1(
      "\xa2\x01\x06\x0a\x01k\x12\x01"
      "1",
      9);
  const std::string entry2(
      "\xa2\x01\x06\x0a\x01k\x12\x01"
      "2",
      9);
  search::instance::Instance instance;
  // The parse must accept the repeated key rather than fail, and size 1 proves that the second
  // entry replaced the first instead of adding to it.
  ASSERT_TRUE(instance.ParseFromString(entry1 + entry2));
  ASSERT_EQ(instance.env_vars().size(), 1u);
  EXPECT_EQ(instance.env_vars().at("k"), "2");
}

class JsonTest : public testing::TestWithParam<Case> {};

TEST_P(JsonTest, PrintsCanonicalJson) {
  MessagePtr message = GetParam().build();
  std::string json;
  ASSERT_TRUE(google::protobuf::util::MessageToJsonString(*message, &json).ok());
  EXPECT_EQ(json, GetParam().expected);
  MessagePtr parsed(message->New());
  // The round trip is compared on wire bytes, not on JSON text, so parsing must restore every
  // printed field, including empty submessages and enum values that have no name.
  ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(json, parsed.get()).ok());
  EXPECT_EQ(parsed->SerializeAsString(), message->SerializeAsString());
}

INSTANTIATE_TEST_SUITE_P(
    Search, JsonTest,
    testing::Values(
        Case{"DocCountAsString",
             [] {
               // 64-bit integers such as doc_count print as quoted strings, and field names become
               // lowerCamelCase.
               return Make<search::TermsAggregationItem>([](auto& m) {
                 m.set_key("a");
                 m.set_doc_count(5);
               });
             },
             R"({"key":"a","docCount":"5"})"},
        Case{"HistogramBucket",
             [] {
               // key is above the 32-bit range and, like docCount, prints quoted; key_as_string is
               // copied as given.
               return Make<search::DateHistogramAggregationBucket>([](auto& m) {
                 m.set_key_as_string("2024-01-01");
                 m.set_key(1704067200000);
                 m.set_doc_count(3);
               });
             },
             R"({"keyAsString":"2024-01-01","key":"1704067200000","docCount":"3"})"},
        Case{"AggregationMaps",
             [] {
               // operator[] inserts an empty value, so "live" prints as {}. statsAggregations
               // prints first even though it is set second, because output follows the printer's
               // field order, not the order of setting.
               return Make<search::AggregationResult>([](auto& m) {
                 (*m.mutable_filters_aggregations())["live"];
                 (*m.mutable_stats_aggregations())["size"].add_items()->set_max(1.5);
               });
             },
             R"({"statsAggregations":{"size":{"items":[{"max":1.5}]}},)"
             R"("filtersAggregations":{"live":{}}})"},
        Case{"ShopStatusAndTierByName",
             [] {
               // Enum fields print their value names, here using values from the common package.
               return Make<search::instance::Instance>([](auto& m) {
                 m.set_shop_status(corvana::stellarch::common::SHOP_STATUS_LIVE);
                 m.set_tier(corvana::stellarch::common::TIER_2);
               });
             },
             R"({"shopStatus":"SHOP_STATUS_LIVE","tier":"TIER_2"})"},
        Case{"SortByName",
             [] {
               return Make<search::backup::BackupSort>([](auto& m) {
                 m.set_field(search::backup::BACKUP_FIELD_CREATED_AT);
                 m.set_order(search::SORT_ORDER_DESC);
               });
             },
             R"({"field":"BACKUP_FIELD_CREATED_AT","order":"SORT_ORDER_DESC"})"},
        Case{"UndefinedEnumAsNumber",
             [] {
               // 42 is no OpensearchField value, so the printer falls back to the bare number, and
               // parsing accepts that number back.
               return Make<search::opensearch::OpensearchTermQuery>([](auto& m) {
                 m.set_field(static_cast<search::opensearch::OpensearchField>(42));
               });
             },
             R"({"field":42})"},
        Case{"RequestNames",
             [] {
               // mutable_must_not() creates an empty submessage, which prints as {}. boost prints
               // as a bare number, while both size fields print quoted.
               return Make<search::backup::BackupSearchRequest>([](auto& m) {
                 m.set_size(1);
                 m.add_not_exists()->set_boost(2);
                 m.mutable_must_not();
                 m.add_term_aggregations()->set_size(3);
               });
             },
             R"({"size":"1","notExists":[{"boost":2}],"mustNot":{},)"
             R"("termAggregations":[{"size":"3"}]})"},
        Case{"CacheCountsAndTimes",
             [] {
               return Make<search::cache::Cache>([](auto& m) {
                 // A Timestamp of zero seconds prints as the RFC 3339 epoch. The negative
                 // reserved_capacity shows that the field is signed and prints as "-3".
                 m.mutable_maintenance_at()->set_seconds(0);
                 m.set_capacity(10);
                 m.set_reserved_capacity(-3);
               });
             },
             R"({"maintenanceAt":"1970-01-01T00:00:00Z","capacity":"10","reservedCapacity":"-3"})"},
        Case{"BackupUnsignedSize",
             [] {
               // The largest uint64 prints in full as a quoted decimal, with no rounding.
               return Make<search::backup::Backup>(
                   [](auto& m) { m.set_size(std::numeric_limits<uint64_t>::max()); });
             },
             R"({"size":"18446744073709551615"})"},
        Case{"MailNames",
             [] {
               return Make<search::mail::Mail>([](auto& m) {
                 // Sixty seconds prints as 00:01:00; fields left at their defaults do not appear.
                 m.mutable_created_at()->set_seconds(60);
                 m.set_instance_id("i");
                 m.set_message_id("m");
                 m.set_recipient("r");
               });
             },
             R"({"createdAt":"1970-01-01T00:01:00Z","instanceId":"i","messageId":"m",)"
             R"("recipient":"r"})"},
        Case{"SnapshotKeys",
             [] {
               // mutable_created_at() and mutable_ready_at() with nothing set still make present
               // timestamps, which print as the epoch; the expected text pins the JSON name of
               // each field set here.
               return Make<search::snapshot::Snapshot>([](auto& m) {
                 m.set_id("s");
                 m.mutable_created_at();
                 m.set_name("n");
                 m.set_owner("o");
                 m.mutable_ready_at();
                 m.set_version_id("v");
                 m.set_instance_id("i");
                 m.set_database_size(1);
                 m.set_userdata_files(2);
                 m.set_storage_path("p");
                 m.set_outpost_id("op");
               });
             },
             R"({"id":"s","createdAt":"1970-01-01T00:00:00Z","name":"n","owner":"o",)"
             R"("readyAt":"1970-01-01T00:00:00Z","versionId":"v","instanceId":"i",)"
             R"("databaseSize":"1","userdataFiles":"2","storagePath":"p","outpostId":"op"})"}),
    Name);

}  // namespace
}  // namespace orvo::api
