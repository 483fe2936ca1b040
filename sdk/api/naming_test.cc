/*
 * Checks MemberName on field names taken from the schemas, including a capital after a digit as in
 * "s3url". Checks TypeName on the Instance message and on its first nested type, a map entry.
 */
#include "sdk/api/naming.h"

#include <gtest/gtest.h>

#include "search/instance/instance.pb.h"

namespace orvo::api {
namespace {

TEST(NamingTest, MemberNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"doc_count", "DocCount"}, {"key_as_string", "KeyAsString"},
      {"must_not", "MustNot"},   {"s3_prefix", "S3Prefix"},
      {"from", "From"},          {"qbd_deletion_sent_at", "QbdDeletionSentAt"},
      {"s3url", "S3Url"},
  };
  // Each failure prints the field name that produced it.
  for (const auto& [field, member] : cases) EXPECT_EQ(MemberName(field), member) << field;
}

TEST(NamingTest, TypeNames) {
  using corvana::stellarch::search::instance::Instance;
  EXPECT_EQ(TypeName(*Instance::descriptor()), "Instance");
  EXPECT_EQ(TypeName(*Instance::descriptor()->nested_type(0)), "Instance_EnvVarsEntry");
}

}  // namespace
}  // namespace orvo::api
