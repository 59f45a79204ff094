#pragma once
// The viewer's windows as the viewer core sees them: twelve small interfaces,
// each with operations that put state on the screen and events that the
// windows fire when the user acts.

#include "viewer/ui/TanICanvas.h"
#include "viewer/ui/TanICinemator.h"
#include "viewer/ui/TanIGeneral.h"
#include "viewer/ui/TanIImageProcessing.h"
#include "viewer/ui/TanIInfo.h"
#include "viewer/ui/TanILocalizer.h"
#include "viewer/ui/TanIMagnifier.h"
#include "viewer/ui/TanIMatrix.h"
#include "viewer/ui/TanIMeasurement.h"
#include "viewer/ui/TanINavigator.h"
#include "viewer/ui/TanIWindowLevel.h"
#include "viewer/ui/TsgIMPRProcessing.h"

class TanOrvenixUserInterface {
public:
    virtual TanIGeneral* GetGeneral() = 0;
    virtual TanICanvas* GetCanvas() = 0;
    virtual TanIMatrix* GetMatrix() = 0;
    virtual TanINavigator* GetStackNavigator() = 0;
    virtual TanIImageProcessing* GetImageProcessing() = 0;
    virtual TanIMeasurement* GetMeasurement() = 0;
    virtual TanIWindowLevel* GetWindowLevel() = 0;
    virtual TanIMagnifier* GetMagnifier() = 0;
    virtual TanILocalizer* GetLocalizer() = 0;
    virtual TanICinemator* GetCinemator() = 0;
    virtual TanIInfo* GetInfo() = 0;
    virtual TsgIMPRProcessing* GetMPRProcessing() = 0;
    // Creates the windows and the twelve interfaces and binds them; the
    // getters are valid from here on.
    virtual void Create() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;

protected:
    ~TanOrvenixUserInterface() = default;
};
