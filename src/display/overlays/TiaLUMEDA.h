#pragma once
// The partner application's findings of an image shown as green rings: one
// fixed ellipse per finding, without handles or label, drawn after each
// paint while the view asks for them.
#include "display/overlays/TnaMeasurement.h"
#include "display/overlays/TnaShapeMeasurement.h"
#include "records/images/TsgLUMEDAInfo.h"

class TiaEllipseLumeda : public TnaEllipseMeasurement {
public:
    TiaEllipseLumeda(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view, const TsgLUMEDAInfo& finding);
    void ShowLabel() override {}
};

class TiaLUMEDA : public TnaMeasurement {
public:
    TiaLUMEDA(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view, const TsgLUMEDAInfoList& findings);
    void Draw() { DrawAll(); }
};
