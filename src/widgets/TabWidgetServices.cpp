#include "widgets/TabWidgetServices.h"

#include "platform/Utf16Text.h"
#include "records/runtime/TvsLanguages.h"

namespace {
TabWidgetServices::TimerFactory& Factory()
{
    static TabWidgetServices::TimerFactory factory;
    return factory;
}
const TvsLanguages*& Languages()
{
    static const TvsLanguages* languages = nullptr;
    return languages;
}
}  // namespace

std::unique_ptr<platform::PlatformTimer> TabWidgetServices::NewTimer()
{
    return Factory() ? Factory()() : platform::CreatePlatformTimer();
}

void TabWidgetServices::SetTimerFactory(TimerFactory factory) { Factory() = std::move(factory); }

void TabWidgetServices::SetLanguages(const TvsLanguages* languages) { Languages() = languages; }
const TvsLanguages* TabWidgetServices::GetLanguages() { return Languages(); }

std::string TabWidgetServices::Translate(std::string_view key)
{
    return platform::Utf16ToUtf8(Languages() ? Languages()->Translate(key) : TvsLanguages::KeyToText(key));
}
