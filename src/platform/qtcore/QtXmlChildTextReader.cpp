// XmlChildTextReader over QXmlStreamReader. The bytes go to the parser as
// they are when they are UTF-8 or UTF-16; a document declaring any other
// encoding is converted to UTF-8 with iconv first (and its declaration made to
// say so), so that the result does not depend on the codecs of the Qt build.
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/XmlChildTextReader.h"

namespace platform {

namespace {

// Language files are small; anything far larger is refused before reading.
constexpr long kMaxDocumentBytes = 64L * 1024 * 1024;

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  bytes.clear();
  char buffer[65536];
  for (;;) {
    std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    if (static_cast<long>(bytes.size()) > kMaxDocumentBytes) {
      error = "file too large: " + path;
      return false;
    }
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Locates the value of the encoding pseudo-attribute of an XML declaration at
// the start of ASCII-compatible bytes: its offset and length, or false.
bool FindDeclaredEncoding(std::string_view bytes, std::size_t& offset, std::size_t& length) {
  if (bytes.substr(0, 5) != "<?xml" || bytes.size() < 6 || !IsXmlBlank(bytes[5])) return false;
  std::size_t end = bytes.find("?>");
  if (end == std::string_view::npos) return false;
  std::string_view decl = bytes.substr(0, end);
  std::size_t at = 5;
  while (true) {
    at = decl.find("encoding", at);
    if (at == std::string_view::npos) return false;
    if (!IsXmlBlank(decl[at - 1])) {
      at += 8;
      continue;
    }
    std::size_t i = at + 8;
    while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != '=') return false;
    ++i;
    while (i < decl.size() && IsXmlBlank(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return false;
    char quote = decl[i];
    std::size_t close = decl.find(quote, i + 1);
    if (close == std::string_view::npos) return false;
    offset = i + 1;
    length = close - offset;
    return true;
  }
}

bool IconvToUtf8(const std::string& encoding, std::string_view in, std::string& out, std::string& error) {
  iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = "unknown encoding " + encoding;
    return false;
  }
  out.assign(in.size() * 2 + 16, '\0');
  char* source = const_cast<char*>(in.data());
  std::size_t sourceLeft = in.size();
  std::size_t written = 0;
  bool ok = true;
  while (sourceLeft > 0) {
    char* target = out.data() + written;
    std::size_t targetLeft = out.size() - written;
    std::size_t r = ::iconv(cd, &source, &sourceLeft, &target, &targetLeft);
    written = out.size() - targetLeft;
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    error = "bytes not valid in " + encoding + " at offset " +
            std::to_string(in.size() - sourceLeft);
    ok = false;
    break;
  }
  ::iconv_close(cd);
  out.resize(ok ? written : 0);
  return ok;
}

// The document's bytes in a form QXmlStreamReader decodes by itself.
bool PrepareBytes(std::string& bytes, std::string& error) {
  auto starts = [&bytes](std::string_view prefix) {
    return std::string_view(bytes).substr(0, prefix.size()) == prefix;
  };
  using namespace std::string_view_literals;
  // Byte-order marks and UTF-16/32 without one: the parser detects these.
  if (starts("\xEF\xBB\xBF"sv) || starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv) ||
      starts("\x00\x00\xFE\xFF"sv) || starts("<\0?\0"sv) || starts("\0<\0?"sv)) {
    return true;
  }
  std::size_t offset = 0, length = 0;
  if (!FindDeclaredEncoding(bytes, offset, length)) return true;  // UTF-8 by default
  std::string encoding = bytes.substr(offset, length);
  std::string lower = LowerAscii(encoding);
  if (lower == "utf-8" || lower == "utf8" || lower == "us-ascii" || lower == "ascii" ||
      lower.rfind("utf-16", 0) == 0 || lower.rfind("utf-32", 0) == 0) {
    return true;
  }
  std::string converted;
  if (!IconvToUtf8(encoding, bytes, converted, error)) return false;
  // The declaration is ASCII in every encoding iconv turns into UTF-8 byte for
  // byte, so the same offsets name the encoding in the converted text.
  if (std::string_view(converted).substr(offset, length) != encoding) {
    error = "encoding " + encoding + " does not keep the XML declaration";
    return false;
  }
  converted.replace(offset, length, "UTF-8");
  bytes = std::move(converted);
  return true;
}

class QtXmlChildTextReader final : public XmlChildTextReader {
 public:
  bool Read(const std::string& path, XmlChildTexts& out, std::string& error) const override {
    out = XmlChildTexts();
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error) || !PrepareBytes(bytes, error)) return false;

    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    int depth = 0;
    bool haveTop = false;
    QString text;
    bool nested = false;
    while (!xml.atEnd()) {
      switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
          ++depth;
          if (depth == 1) {
            out.TopElement = xml.name().toString().toStdString();
            haveTop = true;
          } else if (depth == 2) {
            text.clear();
            nested = false;
            out.Children.emplace_back(xml.name().toString().toStdString(), std::u16string());
          } else {
            nested = true;
          }
          break;
        case QXmlStreamReader::EndElement:
          if (depth == 2 && !out.Children.empty() && !nested) {
            out.Children.back().second.assign(reinterpret_cast<const char16_t*>(text.utf16()),
                                              static_cast<std::size_t>(text.size()));
          }
          --depth;
          break;
        case QXmlStreamReader::Characters:
          if (depth == 2) text += xml.text();
          break;
        default:
          break;
      }
    }
    if (xml.hasError()) {
      error = path + ": " + xml.errorString().toStdString() + " at line " +
              std::to_string(xml.lineNumber()) + ", column " + std::to_string(xml.columnNumber());
      out = XmlChildTexts();
      return false;
    }
    if (!haveTop) {
      error = path + ": no top element";
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<XmlChildTextReader> CreateXmlChildTextReader() {
  return std::make_unique<QtXmlChildTextReader>();
}

}  // namespace platform
