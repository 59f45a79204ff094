// Controls the query windows make alike: painted 50 x 20 press buttons and
// coloured labels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformControls.h"
#include "ui/patientlist/TdpProxyButtonPress.h"

namespace query {

std::unique_ptr<TdpProxyButtonPress> MakePressButton(platform::PlatformControl* parent, const std::string& caption,
                                                     std::int32_t left, std::int32_t top);
std::unique_ptr<platform::PlatformLabel> MakeLabel(platform::PlatformControl* parent, const std::string& text,
                                                   std::uint32_t colour, std::int32_t left, std::int32_t top);

}  // namespace query
