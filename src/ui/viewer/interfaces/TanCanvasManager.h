/*
 * Adapts the canvas interface to the container window and holds no state of its own in this class.
 */
#pragma once
// The viewports of the canvas container.

#include "viewer/ui/TanICanvas.h"

class TanCanvasManager : public TanICanvas {
public:
    TabCanvasManagerProcess* GetViewport1() override;
    TabCanvasManagerProcess* GetViewport2() override;
    TabCanvasManagerProcess* GetViewport3() override;
    TabCanvasManagerProcess* GetViewport4() override;
    void SetLayout(std::int32_t type) override;
    std::int32_t GetLayout() override;
    void SetSlots(const std::string& slots) override;
    void MakeUsualViewport1() override;
    void MakeUsualViewport2() override;
    void MakeUsualViewport3() override;
    void MakeUsualViewport4() override;
    void MakeMPRViewport1() override;
    void MakeMPRViewport2() override;
    void MakeMPRViewport3() override;
    void MakeMPRViewport4() override;
    // Not part of the overridden interface, so it is called on the concrete type, once the
    // container window exists; until then close events do not arrive here.
    void Bind();
};
