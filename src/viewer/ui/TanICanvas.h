#pragma once
// The viewports of the viewer: up to four canvas managers placed by one of
// nine layouts and a four-digit slot text.

#include <cstdint>
#include <string>

#include "viewer/ui/UiEvent.h"

class TabCanvasManagerProcess;

class TanICanvas {
public:
    virtual TabCanvasManagerProcess* GetViewport1() = 0;
    virtual TabCanvasManagerProcess* GetViewport2() = 0;
    virtual TabCanvasManagerProcess* GetViewport3() = 0;
    virtual TabCanvasManagerProcess* GetViewport4() = 0;
    virtual void SetLayout(std::int32_t type) = 0;
    virtual std::int32_t GetLayout() = 0;
    virtual void SetSlots(const std::string& slots) = 0;
    virtual void MakeUsualViewport1() = 0;
    virtual void MakeUsualViewport2() = 0;
    virtual void MakeUsualViewport3() = 0;
    virtual void MakeUsualViewport4() = 0;
    virtual void MakeMPRViewport1() = 0;
    virtual void MakeMPRViewport2() = 0;
    virtual void MakeMPRViewport3() = 0;
    virtual void MakeMPRViewport4() = 0;

    // Viewport number 1-4, already hidden.
    UiEvent<std::int32_t> OnViewportClose;

protected:
    ~TanICanvas() = default;
};
