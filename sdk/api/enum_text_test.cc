/*
 * Checks EnumText against the generated enum descriptors of several schemas: a declared number
 * must come back as its declared name, and an undeclared one, negative included, as its decimal
 * digits. A table of EnumCase rows feeds one parameterized test through the descriptor overload. A
 * second test goes through the template overload, which finds the descriptor from the enum type
 * itself.
 */
#include "sdk/api/enum_text.h"

#include <gtest/gtest.h>

#include "common/shop_status.pb.h"
#include "common/tier.pb.h"
#include "search/backup/search.pb.h"
#include "search/cache/search.pb.h"
#include "search/database/search.pb.h"
#include "search/instance/search.pb.h"
#include "search/mail/search.pb.h"
#include "search/opensearch/search.pb.h"
#include "search/search.pb.h"
#include "search/snapshot/search.pb.h"

namespace orvo::api {
namespace {

namespace search = corvana::stellarch::search;
namespace common = corvana::stellarch::common;
using google::protobuf::EnumDescriptor;

// One row: the enum's descriptor, the number to render and the exact text expected. `type` must
// point at a live descriptor, since both PrintTo and the test dereference it.
struct EnumCase {
  const EnumDescriptor* type;
  int number;
  std::string text;
};

// Names a row by enum name and number in failure output, e.g. "SortOrder 3", instead of gtest's
// byte dump of the struct.
void PrintTo(const EnumCase& c, std::ostream* os) { *os << c.type->name() << " " << c.number; }

class EnumTextTest : public testing::TestWithParam<EnumCase> {};

TEST_P(EnumTextTest, NameOrDecimal) {
  EXPECT_EQ(EnumText(*GetParam().type, GetParam().number), GetParam().text);
}

// The undeclared numbers sit just past the declared ones, such as SortOrder 3 after ASC at 2 and
// InstanceField 31 after 30. A value added to one of these schemas at that number therefore
// changes an expectation here.
INSTANTIATE_TEST_SUITE_P(
    Schemas, EnumTextTest,
    testing::Values(
        EnumCase{common::ShopStatus_descriptor(), 3, "SHOP_STATUS_LIVE"},
        EnumCase{common::ShopStatus_descriptor(), 7, "7"},
        EnumCase{common::Tier_descriptor(), 0, "TIER_UNSPECIFIED"},
        EnumCase{search::SortOrder_descriptor(), 1, "SORT_ORDER_DESC"},
        EnumCase{search::SortOrder_descriptor(), 2, "SORT_ORDER_ASC"},
        EnumCase{search::SortOrder_descriptor(), 3, "3"},
        EnumCase{search::SortOrder_descriptor(), -1, "-1"},
        EnumCase{search::backup::BackupField_descriptor(), 6, "BACKUP_FIELD_S3_URL"},
        EnumCase{search::backup::BackupField_descriptor(), 10, "10"},
        EnumCase{search::cache::CacheField_descriptor(), 4, "CACHE_FIELD_MAINTENANCE"},
        EnumCase{search::cache::CacheField_descriptor(), 5, "CACHE_FIELD_CAPACITY"},
        EnumCase{search::database::DatabaseField_descriptor(), 4, "DATABASE_FIELD_MAINTENANCE_AT"},
        EnumCase{search::database::DatabaseField_descriptor(), 5,
                 "DATABASE_FIELD_RESERVED_CAPACITY"},
        EnumCase{search::database::DatabaseField_descriptor(), 10, "10"},
        EnumCase{search::instance::InstanceField_descriptor(), 22,
                 "INSTANCE_FIELD_CUSTOM_DOMAINS__ID"},
        EnumCase{search::instance::InstanceField_descriptor(), 30,
                 "INSTANCE_FIELD_QBD_DELETION_SENT_AT"},
        EnumCase{search::instance::InstanceField_descriptor(), 31, "31"},
        EnumCase{search::mail::MailField_descriptor(), 7, "MAIL_FIELD_RECIPIENT_DOMAIN"},
        EnumCase{search::opensearch::OpensearchField_descriptor(), 3,
                 "OPENSEARCH_FIELD_MAINTENANCE_AT"},
        EnumCase{search::snapshot::SnapshotField_descriptor(), 8, "SNAPSHOT_FIELD_STORAGE_PATH"},
        EnumCase{search::snapshot::SnapshotField_descriptor(), 12, "12"}));

// Casting 31 to InstanceField makes a value the schema does not declare. The template overload
// still finds the descriptor from the type and falls back to the decimal text.
TEST(EnumTextTest, GeneratedEnumValues) {
  EXPECT_EQ(EnumText(common::SHOP_STATUS_DEMOSHOP), "SHOP_STATUS_DEMOSHOP");
  EXPECT_EQ(EnumText(static_cast<search::instance::InstanceField>(31)), "31");
}

}  // namespace
}  // namespace orvo::api
