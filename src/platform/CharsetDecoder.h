// Decoding of DICOM texts into Unicode (UTF-8) by the value of their Specific
// Character Set (0008,0005), through glibc's iconv.
//
// One term without code extensions decodes the whole text with its encoding:
// ISO_IR 100 Latin-1, ISO_IR 101/109/110/148/203 the other ISO 8859 parts,
// ISO_IR 144 Cyrillic (ISO 8859-5), ISO_IR 127 Arabic, ISO_IR 126 Greek,
// ISO_IR 138 Hebrew, ISO_IR 166 Thai, ISO_IR 13 JIS X 0201, ISO_IR 192 UTF-8,
// GB18030 and GBK. An empty, unknown or plain ASCII (ISO_IR 6) term decodes
// as Windows-1252.
//
// With code extensions (several terms, or an "ISO 2022 IR ..." first term)
// the text is decoded run by run between escape sequences: G0 holds ASCII,
// JIS X 0201 romaji, JIS X 0208 or JIS X 0212; G1 one of the ISO 8859 sets,
// JIS X 0201 katakana, KS X 1001 or GB 2312. The sets return to those of the
// first term after each delimiter (backslash, CR, LF, FF, TAB, and for person
// names "^" and "=") of single-byte runs. Bytes that no designated set
// defines become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string DecodeDicomText(std::string_view bytes, std::string_view specificCharacterSet,
                            bool personName = false);

// True when every term of the value (trimmed) is one that DecodeDicomText
// knows; an empty value counts as known.
bool IsKnownCharacterSet(std::string_view specificCharacterSet);

}  // namespace platform
