/*
 * Keeps one program-wide language table pointer for Tr and records each key asked for.
 */
#include "ui/viewer/UiTexts.h"

#include "display/canvas/TabCanvasManagerBasis.h"
#include "platform/Utf16Text.h"
#include "records/runtime/TvsLanguages.h"

namespace ui {

namespace {
const TvsLanguages* gLanguages = nullptr;
std::set<std::string, std::less<>> gRequested;
}  // namespace

void SetLanguages(const TvsLanguages* languages)
{
    // Only the pointer is kept, so the table must outlive its use here.
    gLanguages = languages;
    // The viewports' own buttons translate with the same table.
    TabCanvasManagerBasis::SetLanguages(languages);
}
const TvsLanguages* GetLanguages() { return gLanguages; }

std::string Tr(std::string_view key)
{
    // The transparent comparison looks up the view directly; a string is built only for a new key.
    if (gRequested.find(key) == gRequested.end()) gRequested.emplace(key);
    return platform::Utf16ToUtf8(gLanguages ? gLanguages->Translate(key) : TvsLanguages::KeyToText(key));
}

}  // namespace ui

namespace ui {
const std::set<std::string, std::less<>>& RequestedKeys() { return gRequested; }
}  // namespace ui
