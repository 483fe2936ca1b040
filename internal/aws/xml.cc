/*
 * Parses an XML text into an XmlElement tree with a single-pass recursive-descent Reader. The
 * Reader keeps a position in the borrowed text and throws orvo::Error at the first malformed spot.
 * Document skips prologue material, reads exactly one root through Element, and then allows only
 * blanks, comments, declarations or a document type after it. Element recurses for each child,
 * collects decoded character data and CDATA into text, and drops attributes and namespace
 * prefixes. Find and TextAt then walk the finished tree by slash-separated child names.
 */
#include "internal/aws/xml.h"

#include <cstdint>

#include "internal/error.h"

namespace orvo::aws {
namespace {

// Bounds Element's recursion, so deeply nested input fails with an error instead of exhausting the
// stack. The root is depth 0, so at most 65 nested levels are read.
constexpr int kMaxDepth = 64;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  XmlElement Document() {
    SkipMisc();
    if (!Peek("<")) Fail();
    XmlElement root = Element(0);
    SkipMisc();
    // Anything left after the root is rejected; a second root, as in "<a/><b/>", fails here.
    if (pos_ != text_.size()) Fail();
    return root;
  }

 private:
  [[noreturn]] void Fail() { throw Error("malformed XML answer"); }

  bool Peek(std::string_view s) const { return text_.substr(pos_).starts_with(s); }

  void SkipPast(std::string_view end) {
    // Moves to just past the first occurrence of end. An unterminated comment, declaration or
    // CDATA section fails.
    size_t at = text_.find(end, pos_);
    if (at == std::string_view::npos) Fail();
    pos_ = at + end.size();
  }

  void SkipBlanks() {
    while (pos_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
  }

  // Blanks, declarations, comments and a document type before or after the root.
  void SkipMisc() {
    for (;;) {
      SkipBlanks();
      if (Peek("<?")) {
        SkipPast("?>");
      } else if (Peek("<!--")) {
        SkipPast("-->");
      } else if (Peek("<!DOCTYPE")) {
        SkipPast(">");
      } else {
        return;
      }
    }
  }

  // Reads up to a blank, '/', '>' or '=', or up to the end of the text. An empty name fails, as in
  // "< a>" or "</>".
  std::string Name() {
    size_t start = pos_;
    while (pos_ < text_.size() &&
           std::string_view(" \t\r\n/>=").find(text_[pos_]) == std::string_view::npos) {
      ++pos_;
    }
    if (pos_ == start) Fail();
    return std::string(text_.substr(start, pos_ - start));
  }

  // Drops everything up to and including the first colon, so "s:AssumeRoleResponse" becomes
  // "AssumeRoleResponse".
  static std::string LocalName(const std::string& name) {
    size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
  }

  // Encodes a code point as 1 to 4 UTF-8 bytes. For example, 0xe9 is below 0x800, so it becomes
  // 0xc0|(0xe9>>6) = 0xc3 followed by 0x80|(0xe9&0x3f) = 0xa9.
  static void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    }
  }

  void Entity(std::string& out) {
    // pos_ is at '&', and the name runs to the next ';'. The name may be at most 11 characters, so
    // a missing or far-off ';' fails.
    size_t end = text_.find(';', pos_);
    if (end == std::string_view::npos || end - pos_ > 12) Fail();
    std::string_view name = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    if (name == "amp") return out.push_back('&');
    if (name == "lt") return out.push_back('<');
    if (name == "gt") return out.push_back('>');
    if (name == "quot") return out.push_back('"');
    if (name == "apos") return out.push_back('\'');
    // Only a numeric reference remains: '#' followed by decimal digits, or '#x' (lowercase x only)
    // followed by hex digits in either case.
    if (name.size() < 2 || name[0] != '#') Fail();
    bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) Fail();
    uint32_t code = 0;
    for (char c : digits) {
      int digit = (c >= '0' && c <= '9')          ? c - '0'
                  : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                  : -1;
      if (digit < 0) Fail();
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      // The check runs after each digit, so the value can never overflow uint32_t. For
      // "&#x110000;", the last digit turns 0x11000 into 0x110000 and fails.
      if (code > 0x10ffff) Fail();
    }
    AppendUtf8(out, code);
  }

  // At "<name ...>"; reads through the matching end tag.
  XmlElement Element(int depth) {
    if (depth > kMaxDepth) Fail();
    // Steps over '<'. The full tag, prefix included, is kept for matching the end tag, while the
    // element stores only the local name.
    ++pos_;
    std::string tag = Name();
    XmlElement element{LocalName(tag), {}, {}};
    // Attributes are of no use here; skip to the end of the start tag, minding quoted values.
    char quote = 0;
    // The loop stops at the first unquoted '>' or '/', so a '>' inside a quoted value such as
    // a='x>y' does not end the tag.
    for (;; ++pos_) {
      if (pos_ >= text_.size()) Fail();
      char c = text_[pos_];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>' || c == '/') {
        break;
      }
    }
    if (Peek("/>")) {
      pos_ += 2;
      return element;
    }
    // A '/' that is not directly followed by '>' is malformed.
    if (!Peek(">")) Fail();
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) Fail();
      char c = text_[pos_];
      // Text is copied byte by byte with entities decoded. Whitespace between child elements also
      // ends up in the parent's text.
      if (c == '&') {
        Entity(element.text);
      } else if (c != '<') {
        element.text += c;
        ++pos_;
      } else if (Peek("</")) {
        pos_ += 2;
        // The end tag must repeat the start tag exactly, prefix included; "<a><b></a></b>" fails
        // here.
        if (Name() != tag) Fail();
        SkipBlanks();
        if (!Peek(">")) Fail();
        ++pos_;
        return element;
      } else if (Peek("<![CDATA[")) {
        size_t start = pos_ + 9;
        SkipPast("]]>");
        // SkipPast has left pos_ just past "]]>", so the content ends 3 bytes earlier. CDATA
        // content is copied without decoding entities.
        element.text.append(text_.substr(start, pos_ - 3 - start));
      } else if (Peek("<!--")) {
        SkipPast("-->");
      } else if (Peek("<?")) {
        SkipPast("?>");
      } else {
        // Any other '<' starts a child element, one level deeper.
        element.children.push_back(Element(depth + 1));
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

const XmlElement* XmlElement::Find(std::string_view path) const {
  const XmlElement* current = this;
  // Takes one path step per loop and follows the first child with that name. A missing step makes
  // current null and ends the walk. An empty path returns this element itself.
  while (!path.empty() && current != nullptr) {
    size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    // With no slash left, the step is the rest of the path and the remaining path becomes empty.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    const XmlElement* next = nullptr;
    for (const XmlElement& child : current->children) {
      if (child.name == step) {
        next = &child;
        break;
      }
    }
    current = next;
  }
  return current;
}

std::string XmlElement::TextAt(std::string_view path) const {
  const XmlElement* element = Find(path);
  // A missing element and an element with no text both give an empty string.
  return element == nullptr ? std::string() : element->text;
}

// The Reader borrows the document's view and lives only for this one call.
XmlElement ParseXml(std::string_view document) { return Reader(document).Document(); }

}  // namespace orvo::aws
