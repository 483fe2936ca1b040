/*
 * Checks the search requests the picker builds for each resource kind by printing them as protobuf
 * JSON and comparing the text exactly. A lookup must ask for one record with a case-kept term on
 * the identifier field. A search asks for 100 records, adds the kind's fixed clauses, and adds
 * text clauses only for non-empty text. The fixed clauses are a descending creation sort for
 * rollouts, snapshots and backups, plus an instance term for backups. For instances, a text of
 * exactly 22 bytes becomes an identifier term and any other length becomes a name match.
 */
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <string>

#include "internal/picker/resource.h"

namespace orvo::picker {
namespace {

// The expected strings below depend on the printer's default output: it leaves out fields that
// hold default values, names fields in lowerCamelCase, and quotes the size, so every comparison is
// against exact text.
std::string Json(const google::protobuf::Message& message) {
  std::string out;
  // A failed conversion is only recorded as a test failure; the caller still gets a string, so the
  // comparison that follows also reports the mismatch.
  EXPECT_TRUE(google::protobuf::util::MessageToJsonString(message, &out).ok());
  return out;
}

// Builds and prints a lookup for one kind, so each case in the lookup test stays a single line.
template <typename Kind>
std::string Lookup(const std::string& id) {
  return Json(LookupRequest<Kind>(id));
}

template <typename Kind>
std::string Search(const std::string& text, const std::string& scope = "") {
  return Json(SearchRequest<Kind>(text, scope));
}

// Expected JSON of a lookup. The term has no caseInsensitive key because a false flag is a default
// value the printer leaves out, and value comes before field because that is the order the printer
// emits them in.
std::string Term(const std::string& field, const std::string& value) {
  return R"({"searchRequest":{"size":"1","termQuery":[{"value":")" + value + R"(","field":")" +
         field + R"("}]}})";
}

// One case per kind: only the identifier field's name changes, and the identifier is passed
// through with its case unchanged.
TEST(LookupRequest, SizeOneAndATermOnTheIdentifierWithCaseKept) {
  EXPECT_EQ(Lookup<InstanceKind>("i1"), Term("INSTANCE_FIELD_ID", "i1"));
  EXPECT_EQ(Lookup<VersionKind>("v1"), Term("VERSION_FIELD_ID", "v1"));
  EXPECT_EQ(Lookup<RolloutKind>("r1"), Term("ROLLOUT_FIELD_ID", "r1"));
  EXPECT_EQ(Lookup<SnapshotKind>("s1"), Term("SNAPSHOT_FIELD_ID", "s1"));
  EXPECT_EQ(Lookup<BackupKind>("b1"), Term("BACKUP_FIELD_ID", "b1"));
  EXPECT_EQ(Lookup<DatabaseKind>("d1"), Term("DATABASE_FIELD_ID", "d1"));
  EXPECT_EQ(Lookup<CacheKind>("c1"), Term("CACHE_FIELD_ID", "c1"));
  EXPECT_EQ(Lookup<OpensearchKind>("o1"), Term("OPENSEARCH_FIELD_ID", "o1"));
}

// Pins the exact 13 serialized bytes of an instance lookup for abc. A change to the request's
// field numbers or encoding then fails here even when the JSON form stays the same.
TEST(LookupRequest, WireBytes) {
  std::string bytes = LookupRequest<InstanceKind>("abc").SerializeAsString();
  EXPECT_EQ(bytes, std::string("\x0a\x0b\x10\x01\x22\x07\x0a\x03"
                               "abc\x10\x01",
                               13));
}

// With empty text, kinds without a fixed sort give only the size. Rollouts, snapshots and backups
// add a descending sort on creation time, and backups also add the instance term taken from the
// scope.
TEST(SearchRequest, EmptyTextSendsOnlyTheFixedClauses) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Search<InstanceKind>(""), R"({"searchRequest":{"size":"100"}})"},
      {Search<VersionKind>(""), R"({"searchRequest":{"size":"100"}})"},
      {Search<DatabaseKind>(""), R"({"searchRequest":{"size":"100"}})"},
      {Search<CacheKind>(""), R"({"searchRequest":{"size":"100"}})"},
      {Search<OpensearchKind>(""), R"({"searchRequest":{"size":"100"}})"},
      {Search<RolloutKind>(""),
       R"({"searchRequest":{"size":"100","sort":[{"field":"ROLLOUT_FIELD_CREATED_AT","order":"SORT_ORDER_DESC"}]}})"},
      {Search<SnapshotKind>(""),
       R"({"searchRequest":{"size":"100","sort":[{"field":"SNAPSHOT_FIELD_CREATED_AT","order":"SORT_ORDER_DESC"}]}})"},
      {Search<BackupKind>("", "inst"),
       R"({"searchRequest":{"size":"100","sort":[{"field":"BACKUP_FIELD_CREATED_AT","order":"SORT_ORDER_DESC"}],"termQuery":[{"value":"inst","field":"BACKUP_FIELD_INSTANCE_ID"}]}})"},
      // The instance term stays, with an empty value, when there is no instance.
      {Search<BackupKind>("", ""),
       R"({"searchRequest":{"size":"100","sort":[{"field":"BACKUP_FIELD_CREATED_AT","order":"SORT_ORDER_DESC"}],"termQuery":[{"field":"BACKUP_FIELD_INSTANCE_ID"}]}})"},
  };
  // Each request was already built when the array was filled, so the loop only compares.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Expected matchQuery fragment. Typed text goes into a match clause with caseInsensitive set to
// true, unlike a lookup's term.
std::string Match(const std::string& field, const std::string& value) {
  return R"("matchQuery":[{"value":")" + value + R"(","field":")" + field +
         R"(","caseInsensitive":true}])";
}

// Fixed clauses appear first in the JSON and the text's match after them. For backups, the
// instance term therefore comes before the match on the backup identifier.
TEST(SearchRequest, TypedTextMatchesCaseInsensitively) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Search<VersionKind>("v"),
       R"({"searchRequest":{"size":"100",)" + Match("VERSION_FIELD_ID", "v") + "}}"},
      {Search<DatabaseKind>("d"),
       R"({"searchRequest":{"size":"100",)" + Match("DATABASE_FIELD_ID", "d") + "}}"},
      {Search<CacheKind>("c"),
       R"({"searchRequest":{"size":"100",)" + Match("CACHE_FIELD_ID", "c") + "}}"},
      {Search<OpensearchKind>("o"),
       R"({"searchRequest":{"size":"100",)" + Match("OPENSEARCH_FIELD_ID", "o") + "}}"},
      {Search<RolloutKind>("r"),
       R"({"searchRequest":{"size":"100","sort":[{"field":"ROLLOUT_FIELD_CREATED_AT","order":"SORT_ORDER_DESC"}],)" +
           Match("ROLLOUT_FIELD_ID", "r") + "}}"},
      {Search<SnapshotKind>("s"),
       R"({"searchRequest":{"size":"100","sort":[{"field":"SNAPSHOT_FIELD_CREATED_AT","order":"SORT_ORDER_DESC"}],)" +
           Match("SNAPSHOT_FIELD_ID", "s") + "}}"},
      {Search<BackupKind>("b", "inst"),
       R"({"searchRequest":{"size":"100","sort":[{"field":"BACKUP_FIELD_CREATED_AT","order":"SORT_ORDER_DESC"}],"termQuery":[{"value":"inst","field":"BACKUP_FIELD_INSTANCE_ID"}],)" +
           Match("BACKUP_FIELD_ID", "b") + "}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Exactly 22 bytes of text turn an instance search into a case-insensitive term on the identifier,
// not a name match.
TEST(SearchRequest, InstanceTextOf22BytesIsAnIdentifier) {
  std::string id22(22, 'a');
  EXPECT_EQ(Search<InstanceKind>(id22),
            R"({"searchRequest":{"size":"100","termQuery":[{"value":")" + id22 +
                R"(","field":"INSTANCE_FIELD_ID","caseInsensitive":true}]}})");
  // 21 and 23 bytes sit on either side of the boundary and 1 byte covers short input; all of them
  // stay a match on the instance name.
  for (size_t length : {21u, 23u, 1u}) {
    std::string text(length, 'a');
    EXPECT_EQ(Search<InstanceKind>(text), R"({"searchRequest":{"size":"100",)" +
                                              Match("INSTANCE_FIELD_INSTANCE_NAME", text) + "}}");
  }
  // Bytes, not characters: 11 two-byte characters are 22 bytes.
  std::string wide;
  // In a UTF-8 source each é is two bytes, so this text is 22 bytes long although it has only 11
  // characters.
  for (int i = 0; i < 11; ++i) wide += "é";
  // Finding the identifier field anywhere in the JSON is enough to show that the term branch was
  // taken for the two-byte text.
  EXPECT_NE(Search<InstanceKind>(wide).find("INSTANCE_FIELD_ID"), std::string::npos);
}

}  // namespace
}  // namespace orvo::picker
