/*
 * Tests the entry text helpers and the entries that ToItem builds for each record kind. For each
 * kind it checks which record fields become the value, the title and the description. Unset
 * timestamps read as the start of 1970, which is why that date appears in many expectations.
 */
#include "internal/picker/entry_text.h"

#include <gtest/gtest.h>

#include "internal/picker/resource.h"

namespace orvo::picker {
namespace {

google::protobuf::Timestamp At(int64_t seconds) {
  google::protobuf::Timestamp time;
  time.set_seconds(seconds);
  return time;
}

TEST(EntryText, DateTime) {
  EXPECT_EQ(DateTime(At(0)), "1970-01-01 00:00:00");
  EXPECT_EQ(DateTime(At(1709647629)), "2024-03-05 14:07:09");
  // A timestamp past year 9999 keeps FormatTime's error text.
  EXPECT_EQ(DateTime(At(253402300800)), "time out of range (seconds 253402300800, nanos 0)");
}

TEST(EntryText, Size) {
  EXPECT_EQ(Size(1234567), "1.235MB");
  // Below 1000 bytes the count is shown as plain bytes.
  EXPECT_EQ(Size(999), "999B");
}

// Reserved above capacity is still "FULL", and maintenance takes precedence over both capacity
// states.
TEST(EntryText, ClusterStatusTable) {
  struct Case {
    bool maintenance;
    int64_t reserved, capacity;
    const char* capacity_text;
    const char* status;
  } cases[] = {{false, 3, 10, "3/10", "ACTIVE"},
               {false, 10, 10, "10/10", "FULL"},
               {false, 11, 10, "11/10", "FULL"},
               {true, 3, 10, "3/10", "MAINTENANCE"},
               {true, 11, 10, "11/10", "MAINTENANCE"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClusterCapacity(c.reserved, c.capacity), c.capacity_text);
    EXPECT_EQ(ClusterStatus(c.maintenance, c.reserved, c.capacity), c.status);
  }
}

TEST(Entries, PerKind) {
  search::instance::Instance instance;
  instance.set_instance_id("i1");
  instance.set_name("shop");
  instance.set_outpost_id("eu1");
  instance.set_shop_status(corvana::stellarch::common::SHOP_STATUS_LIVE);
  auto item = ToItem<InstanceKind>(instance);
  EXPECT_EQ(item.value, "i1");
  EXPECT_EQ(item.Title(), "shop");
  // The description joins the id, outpost and status name with " - ".
  EXPECT_EQ(item.description, "i1 - eu1 - SHOP_STATUS_LIVE");
  EXPECT_EQ(item.data->name(), "shop");
  // A status value with no enum name is shown as its number.
  instance.set_shop_status(static_cast<corvana::stellarch::common::ShopStatus>(42));
  EXPECT_EQ(ToItem<InstanceKind>(instance).description, "i1 - eu1 - 42");

  search::rollout::Rollout rollout;
  rollout.set_id("r1");
  rollout.set_source_version("a");
  rollout.set_target_version("b");
  rollout.set_status("done");
  rollout.add_tags("x");
  rollout.add_tags("y");
  // A rollout's title is its source and target versions, not its id.
  EXPECT_EQ(ToItem<RolloutKind>(rollout).title, "a -> b");
  EXPECT_EQ(ToItem<RolloutKind>(rollout).description, "1970-01-01 00:00:00 - done - x, y");

  search::backup::Backup backup;
  backup.set_id("b1");
  backup.set_size(1234567);
  backup.set_version_id("v9");
  *backup.mutable_created_at() = At(1709647629);
  // Backups have no name, so their creation time is the title.
  EXPECT_EQ(ToItem<BackupKind>(backup).title, "2024-03-05 14:07:09");
  EXPECT_EQ(ToItem<BackupKind>(backup).description, "1.235MB - v9");

  search::snapshot::Snapshot snapshot;
  snapshot.set_id("s1");
  snapshot.set_name("before");
  snapshot.set_outpost_id("eu1");
  snapshot.set_version_id("v1");
  EXPECT_EQ(ToItem<SnapshotKind>(snapshot).description, "1970-01-01 00:00:00 - eu1 - v1");

  search::version::Version version;
  version.set_id("v1");
  version.set_owner("me");
  // A version's title is its id.
  EXPECT_EQ(ToItem<VersionKind>(version).title, "v1");
  EXPECT_EQ(ToItem<VersionKind>(version).description, "1970-01-01 00:00:00 - me");
}

// The tags part is always present, so an empty tag list still leaves a trailing " - ". In the same
// way, an unset outpost leaves a leading one.
TEST(Entries, ClustersEndInTheSeparatorWithoutTags) {
  search::cache::Cache cache;
  cache.set_id("c1");
  cache.set_outpost_id("eu1");
  cache.set_capacity(10);
  cache.set_reserved_capacity(3);
  EXPECT_EQ(ToItem<CacheKind>(cache).description, "eu1 - 3/10 - ACTIVE - ");
  *cache.mutable_maintenance_at() = At(0);
  EXPECT_EQ(ToItem<CacheKind>(cache).description, "eu1 - 3/10 - MAINTENANCE - ");

  search::opensearch::Opensearch domain;
  domain.set_id("o1");
  domain.set_capacity(10);
  domain.set_reserved_capacity(10);
  domain.add_tags("a");
  domain.add_tags("b");
  EXPECT_EQ(ToItem<OpensearchKind>(domain).description, " - 10/10 - FULL - a, b");
  *domain.mutable_maintenance() = At(0);
  EXPECT_EQ(ToItem<OpensearchKind>(domain).description, " - 10/10 - MAINTENANCE - a, b");

  search::database::Database database;
  database.set_id("d1");
  database.set_capacity(10);
  database.set_reserved_capacity(11);
  EXPECT_EQ(ToItem<DatabaseKind>(database).description, " - 11/10 - FULL - ");
}

}  // namespace
}  // namespace orvo::picker
