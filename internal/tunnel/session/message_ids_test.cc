#include "internal/tunnel/session/message_ids.h"

#include <gtest/gtest.h>

#include <set>

namespace orvo::tunnel::session {
namespace {

// Across several refills of a small pool: every id new, every one a version-4 UUID.
TEST(MessageIdPoolTest, IdsAcrossRefillsAreDistinctVersionFourUuids) {
  for (size_t batch : {1, 3, 256}) {
    MessageIdPool pool(batch);
    std::set<MessageId> seen;
    for (size_t i = 0; i < batch * 4 + 1; ++i) {
      MessageId id = pool.Next();
      EXPECT_EQ(id[6] >> 4, 4) << batch << " " << i;
      EXPECT_EQ(id[8] >> 6, 2) << batch << " " << i;
      EXPECT_TRUE(seen.insert(id).second) << batch << " " << i;
    }
  }
}

// Two pools never hand out the same ids (each draws its own random bytes).
TEST(MessageIdPoolTest, PoolsDrawTheirOwnBytes) {
  MessageIdPool a(4), b(4);
  std::set<MessageId> seen;
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(seen.insert(a.Next()).second);
    EXPECT_TRUE(seen.insert(b.Next()).second);
  }
}

}  // namespace
}  // namespace orvo::tunnel::session
