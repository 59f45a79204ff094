#include "widgets/TabLabelIni.h"

#include "widgets/TabWidgetServices.h"

TabLabelIni::TabLabelIni(platform::PlatformControl* /*owner*/)
    : HoverTimer(TabWidgetServices::NewTimer()), Shadow(std::make_unique<platform::PlatformLabel>(nullptr))
{
    HoverTimer->SetInterval(50);
    Shadow->SetTransparent();
    Shadow->SetVisible(false);
}

TabLabelIni::~TabLabelIni()
{
    HoverTimer->Stop();
    HoverTimer->SetHandler(nullptr);
}
