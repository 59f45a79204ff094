// The filter frame of every patient-list tab: the query entries with
// translated captions and the Apply and Clear buttons its window binds.
#pragma once

#include <memory>

#include "ui/query/filters/TabFilterFrameBasis.h"

class TabTelmoraFilterFrame : public TabFilterFrameBasis {
public:
    explicit TabTelmoraFilterFrame(platform::PlatformControl* parent);

    std::unique_ptr<platform::PlatformPanel> Shape3, Shape4;
    std::unique_ptr<platform::PlatformToolButton> btApply, btClear;
};
