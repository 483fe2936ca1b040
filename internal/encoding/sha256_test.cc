#include "internal/encoding/sha256.h"

#include <gtest/gtest.h>

#include "internal/encoding/hex.h"

namespace orvo::encoding {
namespace {

TEST(Sha256, DigestsAndTheirHex) {
  struct Case {
    std::string data;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sha256Hex(c.data), c.hex);
    EXPECT_EQ(HexEncode(Sha256(c.data)), c.hex);
    EXPECT_EQ(Sha256(c.data).size(), 32u);
  }
}

TEST(Hex, TwoLowerCaseDigitsPerByte) {
  EXPECT_EQ(HexEncode(""), "");
  EXPECT_EQ(HexEncode(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
}

}  // namespace
}  // namespace orvo::encoding
