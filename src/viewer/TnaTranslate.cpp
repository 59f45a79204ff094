/*
 * Looks the key up or derives its text, then converts the result to UTF-8.
 */
#include "viewer/TnaTranslate.h"

#include "platform/Utf16Text.h"
#include "records/runtime/TvsLanguages.h"

std::string TranslateKey(const TvsLanguages* languages, std::string_view key)
{
    return platform::Utf16ToUtf8(languages ? languages->Translate(key) : TvsLanguages::KeyToText(key));
}
