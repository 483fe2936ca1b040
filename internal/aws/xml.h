// A small reader for the XML answers of the Query and S3 protocols: elements and their text,
// nothing else (attributes are skipped, no entities beyond the five predefined and numeric ones).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvo::aws {

struct XmlElement {
  std::string name;  // local name, without a namespace prefix
  std::string text;  // character data directly inside the element, decoded
  std::vector<XmlElement> children;

  // The first element down a path of child names ("Credentials/AccessKeyId"), or null.
  const XmlElement* Find(std::string_view path) const;
  // The text of Find(path), empty when there is no such element.
  std::string TextAt(std::string_view path) const;
};

// The document's root element. Throws orvo::Error for text that is not well-formed.
XmlElement ParseXml(std::string_view document);

}  // namespace orvo::aws
