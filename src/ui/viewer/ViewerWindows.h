/*
 * Gives the interface classes shared access to the windows through global pointers. The window
 * classes are only forward declared, so code that calls a member must also include that window's
 * own header, as TanCinematorManager.cpp does for the navigator.
 */
#pragma once
// The viewer's windows, program-wide while the user-interface manager lives
// (null before and after).

class TfmToolsBasis;
class TfmAbout;
class TfmMatrixForm;
class TfmCanvasViewStatusForm;
class TfmContainerCanvasManager;
class TfmUserInterfaceShowForm;
class TfmNavigator;
class TfmWindowLevel;
class TfmZoom;
class TfmRotation;
class TfmMeasurement;
class TfmMagnifier;
class TfmInfo;
class TfmMPRAlgorithmForm;

// These are declarations only; each pointer needs exactly one definition in a source file.
extern TfmZoom* fmZoom;
extern TfmAbout* fmAbout;
extern TfmMatrixForm* fmMatrixForm;
extern TfmCanvasViewStatusForm* fmCanvasViewStatusForm;
extern TfmNavigator* fmNavigator;
extern TfmWindowLevel* fmWindowLevel;
extern TfmMPRAlgorithmForm* fmMPRAlgorithmForm;
extern TfmMeasurement* fmMeasurement;
extern TfmMagnifier* fmMagnifier;
extern TfmRotation* fmRotation;
extern TfmInfo* fmInfo;
extern TfmContainerCanvasManager* fmContainerCanvasManager;
extern TfmUserInterfaceShowForm* fmUserInterfaceShowForm;
