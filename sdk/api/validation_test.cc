/*
 * Tests the engine through the generated Validate and ValidateAll members of the testdata
 * messages. RulesTest starts from ValidRules, applies one change per case and compares the texts
 * of both modes. TreeTest builds trees of Leaf messages to check paths, key order, the skipping of
 * Timestamp and the nesting of causes. The remaining tests cover null input, the types of causes
 * and the text of a key violation.
 */
#include "sdk/api/validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testdata/rules.pb.h"

namespace orvo::api {
namespace {

using testdata::Leaf;
using testdata::Rules;
using testdata::Tree;

// A message that keeps every rule; each case breaks some of them.
Rules ValidRules() {
  // Each setter meets one rule: 22 characters for the 22-rune minimum, a lowercase UUID, a listed
  // plan type, a leaf with a non-empty domain, and a set required timestamp. The fields
  // snapshot_id and note stay unset, so they pass through ignore_empty and through optional
  // presence.
  Rules rules;
  rules.set_name("abc");
  rules.set_instance_id(std::string(22, 'i'));
  rules.set_backup_id("123e4567-e89b-12d3-a456-426614174000");
  rules.set_region(testdata::PLAN_TYPE_SPRIG);
  rules.set_plan_type(testdata::PLAN_TYPE_CANOPY);
  rules.mutable_leaf()->set_domain("shop.example");
  rules.mutable_created_at()->set_seconds(1);
  return rules;
}

// Null becomes the empty string, so an empty expected text means the message passes.
std::string Text(const FailurePtr& failure) { return failure ? failure->Error() : ""; }

struct RulesCase {
  std::string name;
  std::function<void(Rules&)> change;
  std::string first;  // text of Validate, empty for none
  std::string all;    // text of ValidateAll, empty for none
};

// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }

class RulesTest : public testing::TestWithParam<RulesCase> {};

// Both members run on the same changed message, so every case pins the first-violation text and
// the collected text together.
TEST_P(RulesTest, ReportsViolations) {
  Rules rules = ValidRules();
  GetParam().change(rules);
  EXPECT_EQ(Text(rules.Validate()), GetParam().first);
  EXPECT_EQ(Text(rules.ValidateAll()), GetParam().all);
}

const char kNameShort[] = "invalid Rules.Name: value length must be at least 3 runes";
const char kIdShort[] = "invalid Rules.InstanceId: value length must be at least 22 runes";
const char kRegion[] = "invalid Rules.Region: value must be one of the defined enum values";

INSTANTIATE_TEST_SUITE_P(
    Rules, RulesTest,
    testing::Values(
        RulesCase{"AllKept", [](Rules&) {}, "", ""},
        RulesCase{"NameTooShort", [](Rules& r) { r.set_name("ab"); }, kNameShort, kNameShort},
        RulesCase{"NameEmpty", [](Rules& r) { r.clear_name(); }, kNameShort, kNameShort},
        // Three code points in four bytes.
        RulesCase{"NameCountsRunes",
                  [](Rules& r) {
                    r.set_name(
                        "\xc3\xa4"
                        "bc");
                  },
                  "", ""},
        RulesCase{"NameTwoRunesThreeBytes",
                  [](Rules& r) {
                    // Dropping the trailing character leaves three bytes but only two runes, below
                    // the minimum of 3, which shows the check counts runes and not bytes.
                    r.set_name(
                        "\xc3\xa4"
                        "b");
                  },
                  kNameShort, kNameShort},
        RulesCase{"Id22TwoByteRunes",
                  [](Rules& r) {
                    std::string id;
                    // These are 44 bytes but 22 runes, exactly the minimum, so the message passes.
                    for (int i = 0; i < 22; ++i) id += "\xc3\xa9";
                    r.set_instance_id(id);
                  },
                  "", ""},
        RulesCase{"Id21TwoByteRunes",
                  [](Rules& r) {
                    std::string id;
                    // These are 42 bytes but 21 runes, so the message fails even though the byte
                    // count is above 22.
                    for (int i = 0; i < 21; ++i) id += "\xc3\xa9";
                    r.set_instance_id(id);
                  },
                  kIdShort, kIdShort},
        RulesCase{"IdInvalidByteCountsOne",
                  [](Rules& r) { r.set_instance_id(std::string(21, 'i') + "\xff"); }, "", ""},
        RulesCase{"Id21", [](Rules& r) { r.set_instance_id(std::string(21, 'i')); }, kIdShort,
                  kIdShort},
        RulesCase{"UuidIgnoreEmpty", [](Rules& r) { r.clear_snapshot_id(); }, "", ""},
        RulesCase{"UuidIgnoreEmptyStillTestsText", [](Rules& r) { r.set_snapshot_id("snapshot"); },
                  "invalid Rules.SnapshotId: value must be a valid UUID | caused by: invalid uuid "
                  "format",
                  "invalid Rules.SnapshotId: value must be a valid UUID | caused by: invalid uuid "
                  "format"},
        RulesCase{"UuidUpperCase",
                  [](Rules& r) { r.set_backup_id("123E4567-E89B-12D3-A456-426614174ABC"); }, "",
                  ""},
        RulesCase{"UuidEmptyFails", [](Rules& r) { r.clear_backup_id(); },
                  "invalid Rules.BackupId: value must be a valid UUID | caused by: invalid uuid "
                  "format",
                  "invalid Rules.BackupId: value must be a valid UUID | caused by: invalid uuid "
                  "format"},
        RulesCase{"RegionUndefined",
                  [](Rules& r) { r.set_region(static_cast<testdata::PlanType>(7)); }, kRegion,
                  kRegion},
        RulesCase{"RegionZeroIsDefined",
                  [](Rules& r) { r.set_region(testdata::PLAN_TYPE_UNSPECIFIED); }, "", ""},
        RulesCase{"PlanTypeNotInList",
                  [](Rules& r) { r.set_plan_type(testdata::PLAN_TYPE_UNSPECIFIED); },
                  "invalid Rules.PlanType: value must be in list [PLAN_TYPE_SPRIG PLAN_TYPE_BOUGH "
                  "PLAN_TYPE_CANOPY]",
                  "invalid Rules.PlanType: value must be in list [PLAN_TYPE_SPRIG PLAN_TYPE_BOUGH "
                  "PLAN_TYPE_CANOPY]"},
        RulesCase{"LeafRequired", [](Rules& r) { r.clear_leaf(); },
                  "invalid Rules.Leaf: value is required", "invalid Rules.Leaf: value is required"},
        RulesCase{"TimestampRequired", [](Rules& r) { r.clear_created_at(); },
                  "invalid Rules.CreatedAt: value is required",
                  "invalid Rules.CreatedAt: value is required"},
        RulesCase{"PresentLeafIsValidated", [](Rules& r) { r.mutable_leaf()->clear_domain(); },
                  "invalid Rules.Leaf: embedded message failed validation | caused by: invalid "
                  "Leaf.Domain: value length must be at least 1 runes",
                  "invalid Rules.Leaf: embedded message failed validation | caused by: invalid "
                  "Leaf.Domain: value length must be at least 1 runes"},
        RulesCase{"OptionalUnsetSkipsRules", [](Rules& r) { r.clear_note(); }, "", ""},
        RulesCase{"OptionalSetEmptyFails", [](Rules& r) { r.set_note(""); },
                  "invalid Rules.Note: value length must be at least 1 runes",
                  "invalid Rules.Note: value length must be at least 1 runes"},
        // Declaration order, not the order the fields were set in.
        RulesCase{"TwoFailures",
                  [](Rules& r) {
                    // Validate stops at the name violation, so the region violation appears only
                    // in the joined text of ValidateAll.
                    r.set_region(static_cast<testdata::PlanType>(9));
                    r.set_name("");
                  },
                  kNameShort, std::string(kNameShort) + "; " + kRegion}),
    [](const testing::TestParamInfo<RulesCase>& info) { return info.param.name; });

// A default Leaf has an empty domain, which breaks its minimum length of 1 rune; every tree case
// uses it as the failing node.
Leaf BadLeaf() { return Leaf(); }

struct TreeCase {
  std::string name;
  std::function<void(Tree&)> build;
  std::string first;
  std::string all;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class TreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeTest, WalksEmbeddedMessages) {
  // An empty tree passes because the Tree rules require none of its fields, as the Empty case
  // shows.
  Tree tree;
  GetParam().build(tree);
  EXPECT_EQ(Text(tree.Validate()), GetParam().first);
  EXPECT_EQ(Text(tree.ValidateAll()), GetParam().all);
}

const char kLeafCause[] = "invalid Leaf.Domain: value length must be at least 1 runes";

// Builds the expected text of one nested failure at `path`; nesting calls reproduce cause chains
// several levels deep.
std::string Embedded(const std::string& path, const std::string& cause) {
  return "invalid Tree." + path + ": embedded message failed validation | caused by: " + cause;
}

// In all mode the texts list Single before Child because fields are visited in declaration order.
// In the map case the "ok" entry passes and is left out, and "B" sorts before "a" because the
// comparison is by bytes.
INSTANTIATE_TEST_SUITE_P(
    Tree, TreeTest,
    testing::Values(
        TreeCase{"Empty", [](Tree&) {}, "", ""},
        TreeCase{"TimestampNotEntered",
                 [](Tree& t) { t.mutable_created_at()->set_seconds(-1LL << 62); }, "", ""},
        TreeCase{"Single", [](Tree& t) { *t.mutable_single() = BadLeaf(); },
                 Embedded("Single", kLeafCause), Embedded("Single", kLeafCause)},
        TreeCase{"ListIndex",
                 [](Tree& t) {
                   // The first item is valid, so only index 1 is reported.
                   t.add_items()->set_domain("ok");
                   *t.add_items() = BadLeaf();
                 },
                 Embedded("Items[1]", kLeafCause), Embedded("Items[1]", kLeafCause)},
        TreeCase{"MapKeysInByteOrder",
                 [](Tree& t) {
                   (*t.mutable_by_name())["b"] = BadLeaf();
                   (*t.mutable_by_name())["B"] = BadLeaf();
                   (*t.mutable_by_name())["a"] = BadLeaf();
                   (*t.mutable_by_name())["ok"].set_domain("fine");
                 },
                 Embedded("ByName[B]", kLeafCause),
                 Embedded("ByName[B]", kLeafCause) + "; " + Embedded("ByName[a]", kLeafCause) +
                     "; " + Embedded("ByName[b]", kLeafCause)},
        TreeCase{"NumberKeysInNumericOrder",
                 [](Tree& t) {
                   (*t.mutable_by_number())[10] = BadLeaf();
                   (*t.mutable_by_number())[-1] = BadLeaf();
                   (*t.mutable_by_number())[9] = BadLeaf();
                 },
                 Embedded("ByNumber[-1]", kLeafCause),
                 Embedded("ByNumber[-1]", kLeafCause) + "; " + Embedded("ByNumber[9]", kLeafCause) +
                     "; " + Embedded("ByNumber[10]", kLeafCause)},
        TreeCase{"CauseNestsFullText",
                 [](Tree& t) { *t.mutable_child()->mutable_child()->mutable_single() = BadLeaf(); },
                 Embedded("Child", Embedded("Child", Embedded("Single", kLeafCause))),
                 Embedded("Child", Embedded("Child", Embedded("Single", kLeafCause)))},
        // Collecting descends with ValidateAll, so the cause lists every nested violation.
        TreeCase{"NestedListCollectsAll",
                 [](Tree& t) {
                   *t.mutable_child()->add_items() = BadLeaf();
                   *t.mutable_child()->add_items() = BadLeaf();
                   *t.mutable_single() = BadLeaf();
                 },
                 Embedded("Single", kLeafCause),
                 Embedded("Single", kLeafCause) + "; " +
                     Embedded("Child", Embedded("Items[0]", kLeafCause) + "; " +
                                           Embedded("Items[1]", kLeafCause))}),
    [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

// A null Tree pointer converts to the Message pointer overloads, and both of them return null
// without walking anything.
TEST(ValidationTest, AbsentMessagePasses) {
  const Tree* absent = nullptr;
  EXPECT_EQ(Validate(absent), nullptr);
  EXPECT_EQ(ValidateAll(absent), nullptr);
}

// In first mode the cause of a map failure is Leaf's own violation; in all mode it is a MultiError
// wrapping Leaf's list.
TEST(ValidationTest, CausesKeepTheirTypes) {
  Tree tree;
  (*tree.mutable_by_name())["x"] = BadLeaf();

  ViolationPtr first = tree.Validate();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ErrorName(), "TreeValidationError");
  EXPECT_EQ(first->Field(), "ByName[x]");
  EXPECT_EQ(first->Reason(), "embedded message failed validation");
  // False because the failure concerns the map value, not its key.
  EXPECT_FALSE(first->Key());
  auto nested = std::dynamic_pointer_cast<const ValidationError>(first->Cause());
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->ErrorName(), "LeafValidationError");
  EXPECT_EQ(nested->Cause(), nullptr);

  std::shared_ptr<const MultiError> all = tree.ValidateAll();
  ASSERT_NE(all, nullptr);
  // Only one map value fails, so the top-level list has one entry, and its cause carries the
  // nested list.
  ASSERT_EQ(all->AllErrors().size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<const MultiError>(all->AllErrors()[0]->Cause()), nullptr);
}

// The two constructions in validation.cc always leave `key` false, so this test builds the error
// directly to check the "invalid key for" prefix.
TEST(ValidationTest, KeyViolationText) {
  ValidationError error("Tree", "ByName[x]", "value length must be at least 1 runes", nullptr,
                        true);
  EXPECT_EQ(error.Error(), "invalid key for Tree.ByName[x]: value length must be at least 1 runes");
}

// The cause's own text is the short "invalid uuid format", separate from the violation's reason.
TEST(ValidationTest, UuidCauseText) {
  Rules rules = ValidRules();
  rules.set_backup_id("x");
  ViolationPtr error = rules.Validate();
  ASSERT_NE(error, nullptr);
  ASSERT_NE(error->Cause(), nullptr);
  EXPECT_EQ(error->Cause()->Error(), "invalid uuid format");
}

}  // namespace
}  // namespace orvo::api
