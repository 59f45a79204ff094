/*
 * Picks a font character set by exact comparison and, independently of that choice, hands the
 * decoding of texts to the platform's decoder.
 */
#include "records/patients/TabConvertCharSet.h"

#include "platform/CharsetDecoder.h"

std::int32_t TabConvertCharSet::FontCharsetOf(std::string_view term) const
{
    if (term == "ISO_IR 138") return kHebrewCharset;
    if (term == "ISO_IR 144") return kRussianCharset;
    return kDefaultCharset;
}

std::string TabConvertCharSet::ToUnicode(std::string_view text, std::string_view characterSet, bool personName) const
{
    return platform::DecodeDicomText(text, characterSet, personName);
}
