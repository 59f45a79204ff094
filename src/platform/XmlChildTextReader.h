// Reads a flat XML document: the name of its top element and, for each child
// element of it, the child's name and text. The records layer reads its
// language files through this interface; the implementation lives in
// platform_qtcore (CreateXmlChildTextReader).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct XmlChildTexts {
  std::string TopElement;  // name of the top element (UTF-8)
  // Child elements of the top element in document order: name (UTF-8) and
  // text (UTF-16). A child holding elements of its own has an empty text.
  std::vector<std::pair<std::string, std::u16string>> Children;
};

class XmlChildTextReader {
 public:
  virtual ~XmlChildTextReader() = default;
  // Reads the file; false with a reason when it cannot be read or is not
  // well-formed XML.
  virtual bool Read(const std::string& path, XmlChildTexts& out, std::string& error) const = 0;
};

// The reader of platform_qtcore: UTF-8 and UTF-16 documents (with a byte-order
// mark, or as their declaration says) are parsed as they are; a document
// declaring another encoding (such as windows-1255 or windows-1251) is first
// converted to UTF-8 with iconv.
std::unique_ptr<XmlChildTextReader> CreateXmlChildTextReader();

}  // namespace platform
