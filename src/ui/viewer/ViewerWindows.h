#pragma once
// The viewer's windows, program-wide while the user-interface manager lives
// (null before and after).

class TfmToolsBasis;
class TfmAbout;
class TfmMatrixForm;
class TfmCanvasViewStatusForm;
class TfmContainerCanvasManager;
class TfmUserInterfaceShowForm;

extern TfmToolsBasis* fmZoom;
extern TfmAbout* fmAbout;
extern TfmMatrixForm* fmMatrixForm;
extern TfmCanvasViewStatusForm* fmCanvasViewStatusForm;
extern TfmToolsBasis* fmNavigator;
extern TfmToolsBasis* fmWindowLevel;
extern TfmToolsBasis* fmMPRAlgorithmForm;
extern TfmToolsBasis* fmMeasurement;
extern TfmToolsBasis* fmMagnifier;
extern TfmToolsBasis* fmRotation;
extern TfmToolsBasis* fmInfo;
extern TfmContainerCanvasManager* fmContainerCanvasManager;
extern TfmUserInterfaceShowForm* fmUserInterfaceShowForm;
