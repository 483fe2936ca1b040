/*
 * Checks that TextFlagValue returns a string flag's value, or its default when it has one. It
 * returns empty text for an unset flag with no default, for a bool flag and for an unknown name.
 */
#include <gtest/gtest.h>

#include "internal/picker/resources.h"

namespace orvo::picker {
namespace {

TEST(TextFlagValue, GivenDefaultMissingOrNotText) {
  cli::Command command("info", "Show an instance");
  command.Flags().String("id", "", "", "Instance ID");
  command.Flags().String("backup-id", "", "b-default", "Backup ID");
  command.Flags().Bool("force", "", false, "Force");
  EXPECT_EQ(TextFlagValue(command, "id"), "");
  EXPECT_EQ(TextFlagValue(command, "backup-id"), "b-default");  // a default counts as given
  EXPECT_EQ(TextFlagValue(command, "force"), "");
  EXPECT_EQ(TextFlagValue(command, "nope"), "");
  // An added value takes the place of the empty default.
  command.Flags().Find("id")->Add("inst-1");
  EXPECT_EQ(TextFlagValue(command, "id"), "inst-1");
}

}  // namespace
}  // namespace orvo::picker
