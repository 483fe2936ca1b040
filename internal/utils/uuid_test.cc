/*
 * Checks that two generated UUIDs are not equal.
 */
#include "internal/utils/uuid.h"

#include <gtest/gtest.h>

namespace orvo::utils {
namespace {

TEST(NewUuid, DiffersEachTime) { EXPECT_NE(NewUuid(), NewUuid()); }

}  // namespace
}  // namespace orvo::utils
