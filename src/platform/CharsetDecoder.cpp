/*
 * Turns DICOM text into UTF-8 by its Specific Character Set. DecodeDicomText splits that value
 * into terms and either converts the whole text with one encoding or runs an ExtendedDecoder,
 * which follows escape sequences. That decoder keeps a current set for low bytes (G0) and one for
 * high bytes (G1), gathers bytes of one encoding and converts them when the encoding changes, a
 * literal character comes or the text ends. Broken pairs become replacement characters, so
 * decoding reports no failure.
 */
#include "platform/CharsetDecoder.h"

#include <map>
#include <memory>
#include <vector>

#include "platform/TextConverter.h"
#include "platform/TextFormat.h"

namespace platform {
namespace {

constexpr const char kReplacement[] = "\xEF\xBF\xBD";
constexpr const char* kFallback = "CP1252";

// Single-byte terms without code extensions and their iconv encodings.
struct PlainTerm {
  const char* term;
  const char* encoding;
};
// A lone term missing here, the empty one included, is decoded as CP1252, which agrees with ASCII
// below 0x80; "ISO_IR 13" has its own path.
constexpr PlainTerm kPlainTerms[] = {
    {"ISO_IR 6", kFallback},        {"ISO_IR 100", "ISO-8859-1"}, {"ISO_IR 101", "ISO-8859-2"},
    {"ISO_IR 109", "ISO-8859-3"},   {"ISO_IR 110", "ISO-8859-4"}, {"ISO_IR 144", "ISO-8859-5"},
    {"ISO_IR 127", "ISO-8859-6"},   {"ISO_IR 126", "ISO-8859-7"}, {"ISO_IR 138", "ISO-8859-8"},
    {"ISO_IR 148", "ISO-8859-9"},   {"ISO_IR 203", "ISO-8859-15"}, {"ISO_IR 166", "TIS-620"},
    {"ISO_IR 192", "UTF-8"},        {"GB18030", "GB18030"},       {"GBK", "GBK"},
};

enum class SetKind {
  Ascii,       // G0: ASCII, also JIS X 0201 romaji
  Jis0208,     // G0: two bytes, decoded as EUC-JP
  Jis0212,     // G0: two bytes, decoded as EUC-JP with the SS3 prefix
  SingleG1,    // G1: one byte, an ISO 8859 part or TIS-620
  KatakanaG1,  // G1: JIS X 0201 katakana, decoded as Shift JIS single bytes
  DoubleG1,    // G1: two bytes, EUC-KR or EUC-CN
};

struct CodeElement {
  const char* term;      // the "ISO 2022 IR ..." term
  const char* escape;    // its escape sequence
  SetKind kind;
  const char* encoding;  // iconv encoding (none for ASCII)
};
// Designate takes the first escape that matches, which works because no escape here is the
// beginning of another; a new entry must keep that.
constexpr CodeElement kElements[] = {
    {"ISO 2022 IR 6", "\x1B(B", SetKind::Ascii, nullptr},
    {"ISO 2022 IR 13", "\x1B)I", SetKind::KatakanaG1, "SHIFT_JIS"},
    {"ISO 2022 IR 100", "\x1B-A", SetKind::SingleG1, "ISO-8859-1"},
    {"ISO 2022 IR 101", "\x1B-B", SetKind::SingleG1, "ISO-8859-2"},
    {"ISO 2022 IR 109", "\x1B-C", SetKind::SingleG1, "ISO-8859-3"},
    {"ISO 2022 IR 110", "\x1B-D", SetKind::SingleG1, "ISO-8859-4"},
    {"ISO 2022 IR 144", "\x1B-L", SetKind::SingleG1, "ISO-8859-5"},
    {"ISO 2022 IR 127", "\x1B-G", SetKind::SingleG1, "ISO-8859-6"},
    {"ISO 2022 IR 126", "\x1B-F", SetKind::SingleG1, "ISO-8859-7"},
    {"ISO 2022 IR 138", "\x1B-H", SetKind::SingleG1, "ISO-8859-8"},
    {"ISO 2022 IR 148", "\x1B-M", SetKind::SingleG1, "ISO-8859-9"},
    {"ISO 2022 IR 203", "\x1B-b", SetKind::SingleG1, "ISO-8859-15"},
    {"ISO 2022 IR 166", "\x1B-T", SetKind::SingleG1, "TIS-620"},
    {"ISO 2022 IR 87", "\x1B$B", SetKind::Jis0208, "EUC-JP"},
    {"ISO 2022 IR 159", "\x1B$(D", SetKind::Jis0212, "EUC-JP"},
    {"ISO 2022 IR 149", "\x1B$)C", SetKind::DoubleG1, "EUC-KR"},
    {"ISO 2022 IR 58", "\x1B$)A", SetKind::DoubleG1, "EUC-CN"},
};
// JIS X 0201 romaji in G0 reads as ASCII.
constexpr const char kRomajiEscape[] = "\x1B(J";

const CodeElement* ElementOfTerm(std::string_view term) {
  for (const CodeElement& e : kElements)
    if (term == e.term) return &e;
  // A plain term in a multi-valued set stands for its code element.
  if (term.substr(0, 7) == "ISO_IR ") {
    // "ISO_IR 100" is looked up as "ISO 2022 IR 100"; "ISO_IR 192" has no such element and gives
    // null.
    std::string extended = "ISO 2022 IR " + std::string(term.substr(7));
    for (const CodeElement& e : kElements)
      if (extended == e.term) return &e;
  }
  return nullptr;
}

const char* PlainEncodingOf(std::string_view term) {
  for (const PlainTerm& t : kPlainTerms)
    if (term == t.term) return t.encoding;
  return nullptr;
}

std::vector<std::string_view> SplitTerms(std::string_view value) {
  // Never returned empty, so callers may take front(): an empty value gives one empty term, and
  // "\ISO 2022 IR 87" gives an empty term followed by "ISO 2022 IR 87".
  std::vector<std::string_view> terms;
  std::size_t start = 0;
  while (true) {
    std::size_t end = value.find('\\', start);
    terms.push_back(TrimView(value.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return terms;
}

// The decoder of one text with code extensions.
class ExtendedDecoder {
 public:
  // Only the first term sets the starting state; null leaves ASCII and no high set. A decoder
  // serves one text, since Decode moves its output out.
  ExtendedDecoder(const CodeElement* first, bool personName) : FPersonName(personName) {
    if (first) {
      if (first->kind == SetKind::Ascii || first->kind == SetKind::Jis0208 || first->kind == SetKind::Jis0212)
        FInitialG0 = first;
      else
        FInitialG1 = first;
    }
    FG0 = FInitialG0;
    FG1 = FInitialG1;
  }

  std::string Decode(std::string_view in) {
    std::size_t i = 0;
    while (i < in.size()) {
      const unsigned char b = static_cast<unsigned char>(in[i]);
      // An unknown escape falls through, and its ESC is kept as a literal character.
      if (b == 0x1B && Designate(in, i)) continue;
      if (b < 0x80) {
        // Spaces and control characters stay single bytes even in a two-byte set. The printable
        // delimiters are halves of a pair there, so they reset the sets only while G0 is ASCII.
        if (FG0 && FG0->kind != SetKind::Ascii && b >= 0x21 && b <= 0x7E) {
          DecodePair(in, i);
          continue;
        }
        Literal(static_cast<char>(b));
        ++i;
        if (IsDelimiter(b)) Reset();
        continue;
      }
      // High bytes without a G1 set are read as CP1252, so 0xE9 gives U+00E9.
      if (!FG1) {
        Pending(kFallback, std::string(1, static_cast<char>(b)));
        ++i;
      } else if (FG1->kind == SetKind::DoubleG1) {
        // When the second byte is missing or below 0xA1 only the first is consumed, so a delimiter
        // or ESC after it is still seen.
        if (i + 1 < in.size() && static_cast<unsigned char>(in[i + 1]) >= 0xA1) {
          Pending(FG1->encoding, std::string(in.substr(i, 2)));
          i += 2;
        } else {
          Replacement();
          ++i;
        }
      } else {
        Pending(FG1->encoding, std::string(1, static_cast<char>(b)));
        ++i;
      }
    }
    Flush();
    return std::move(FOut);
  }

 private:
  bool IsDelimiter(unsigned char b) const {
    if (b == '\\' || b == '\r' || b == '\n' || b == '\f' || b == '\t') return true;
    return FPersonName && (b == '^' || b == '=');
  }

  // Called after a delimiter, so a set designated in one value or name component does not carry
  // over into the next.
  void Reset() {
    FG0 = FInitialG0;
    FG1 = FInitialG1;
  }

  // Advances i past the escape on a match and leaves it alone otherwise. Designating G0 keeps G1
  // and the other way round, so both stay in use together.
  bool Designate(std::string_view in, std::size_t& i) {
    std::string_view rest = in.substr(i);
    if (rest.substr(0, 3) == kRomajiEscape) {
      FG0 = nullptr;
      i += 3;
      return true;
    }
    for (const CodeElement& e : kElements) {
      std::string_view esc(e.escape);
      if (rest.substr(0, esc.size()) != esc) continue;
      if (e.kind == SetKind::Ascii || e.kind == SetKind::Jis0208 || e.kind == SetKind::Jis0212)
        FG0 = e.kind == SetKind::Ascii ? nullptr : &e;
      else
        FG1 = &e;
      i += esc.size();
      return true;
    }
    return false;
  }

  void DecodePair(std::string_view in, std::size_t& i) {
    const bool pair = i + 1 < in.size() && static_cast<unsigned char>(in[i + 1]) >= 0x21 &&
                      static_cast<unsigned char>(in[i + 1]) <= 0x7E;
    if (!pair) {
      Replacement();
      ++i;
      return;
    }
    std::string bytes;
    // EUC-JP is the JIS code with the high bits set: 0x30 0x21 becomes 0xB0 0xA1, and a JIS X 0212
    // pair gets 0x8F in front.
    if (FG0->kind == SetKind::Jis0212) bytes += '\x8F';
    bytes += static_cast<char>(static_cast<unsigned char>(in[i]) | 0x80);
    bytes += static_cast<char>(static_cast<unsigned char>(in[i + 1]) | 0x80);
    Pending(FG0->encoding, bytes);
    i += 2;
  }

  void Literal(char c) {
    Flush();
    FOut += c;
  }

  void Replacement() {
    Flush();
    FOut += kReplacement;
  }

  void Pending(const char* encoding, const std::string& bytes) {
    // Flushing before the encoding changes keeps the output in text order. The names are compared
    // as text, so both JIS sets share one EUC-JP run.
    if (FPendingEncoding != encoding) Flush();
    FPendingEncoding = encoding;
    FPending += bytes;
  }

  void Flush() {
    if (FPending.empty()) return;
    // Kept per encoding, so a text that switches back and forth does not open a converter for each
    // run.
    auto& converter = FConverters[FPendingEncoding];
    if (!converter) converter = std::make_unique<TextConverter>(FPendingEncoding, "UTF-8");
    converter->ConvertReplacing(FPending, FOut);
    FPending.clear();
  }

  bool FPersonName;
  const CodeElement* FInitialG0 = nullptr;  // null: ASCII
  const CodeElement* FInitialG1 = nullptr;  // null: none designated
  const CodeElement* FG0 = nullptr;
  const CodeElement* FG1 = nullptr;
  std::string FOut;
  std::string FPending;
  std::string FPendingEncoding;
  std::map<std::string, std::unique_ptr<TextConverter>> FConverters;
};

std::string DecodeWhole(std::string_view bytes, const char* encoding) {
  std::string out;
  TextConverter converter(encoding, "UTF-8");
  converter.ConvertReplacing(bytes, out);
  return out;
}

}  // namespace

std::string DecodeDicomText(std::string_view bytes, std::string_view specificCharacterSet, bool personName) {
  const std::vector<std::string_view> terms = SplitTerms(specificCharacterSet);
  const std::string_view first = terms.front();
  const bool extended = terms.size() > 1 || first.substr(0, 9) == "ISO 2022 ";
  if (!extended) {
    // Low bytes read as ASCII and high bytes as katakana: 0x41 gives A, 0xB1 gives U+FF71.
    if (first == "ISO_IR 13") return ExtendedDecoder(ElementOfTerm(first), personName).Decode(bytes);
    const char* encoding = PlainEncodingOf(first);
    return DecodeWhole(bytes, encoding ? encoding : kFallback);
  }
  // Code extensions are not used with the multi-byte encodings of their own.
  if (const char* encoding = PlainEncodingOf(first);
      encoding && (first == "ISO_IR 192" || first == "GB18030" || first == "GBK"))
    return DecodeWhole(bytes, encoding);
  // An empty first term, as in "\ISO 2022 IR 87", gives null here, so the text starts in ASCII
  // until an escape comes.
  return ExtendedDecoder(ElementOfTerm(first), personName).Decode(bytes);
}

bool IsKnownCharacterSet(std::string_view specificCharacterSet) {
  // Empty terms pass, so an empty value counts as known. False does not mean that DecodeDicomText
  // fails, as it still decodes with a fallback.
  for (std::string_view term : SplitTerms(specificCharacterSet))
    if (!term.empty() && !PlainEncodingOf(term) && !ElementOfTerm(term)) return false;
  return true;
}

}  // namespace platform
