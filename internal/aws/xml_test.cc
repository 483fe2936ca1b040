/*
 * Checks ParseXml and the path lookups on an STS-style answer with a prefix, attributes, entities
 * and CDATA. Also checks that each malformed input throws orvo::Error.
 */
#include "internal/aws/xml.h"

#include <gtest/gtest.h>

#include "internal/error.h"

namespace orvo::aws {
namespace {

TEST(Xml, ReadsNestedTextAcrossNamespacesAndEntities) {
  XmlElement root = ParseXml(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->"
      "<s:AssumeRoleResponse xmlns:s=\"https://sts\" a='x>y'>\n"
      "  <AssumeRoleResult><Credentials><AccessKeyId>AK&amp;&lt;&#65;&#x42;&#xe9;</AccessKeyId>"
      "<Empty/><SessionToken><![CDATA[a<b]]></SessionToken></Credentials></AssumeRoleResult>"
      "</s:AssumeRoleResponse>\n");
  EXPECT_EQ(root.name, "AssumeRoleResponse");
  // "&#65;" and "&#x42;" decode to A and B, and "&#xe9;" decodes to the two UTF-8 bytes C3 A9.
  EXPECT_EQ(root.TextAt("AssumeRoleResult/Credentials/AccessKeyId"), "AK&<AB\xc3\xa9");
  EXPECT_EQ(root.TextAt("AssumeRoleResult/Credentials/SessionToken"), "a<b");
  // A self-closing element is found even though its text is empty, which TextAt alone could not
  // show.
  ASSERT_NE(root.Find("AssumeRoleResult/Credentials/Empty"), nullptr);
  EXPECT_EQ(root.Find("AssumeRoleResult/Missing"), nullptr);
  EXPECT_EQ(root.TextAt("Nope/Nope"), "");
}

TEST(Xml, RejectsMalformedDocuments) {
  std::string deep;
  // One hundred nested open tags exceed kMaxDepth, so the depth check throws before the missing
  // end tags are reached.
  for (int i = 0; i < 100; ++i) deep += "<a>";
  for (const std::string& text :
       std::vector<std::string>{"", "text", "<a>", "<a></b>", "<a><b></a></b>", "<a>&bogus;</a>",
                                "<a>&#xzz;</a>", "<a/><b/>", "<a>&#x110000;</a>", deep}) {
    EXPECT_THROW(ParseXml(text), Error) << text;
  }
}

}  // namespace
}  // namespace orvo::aws
