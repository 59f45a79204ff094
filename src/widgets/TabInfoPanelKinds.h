// The patient, study and series info panels that the hover labels of the
// patient list open, and the one program-wide panel of each kind.
#pragma once

#include "widgets/TabInfoPanel.h"

class TabPatientContainer;
class TabStudyContainer;
class TabSeriesContainer;

// Name, ID, Gender, Birthday.
class TabInfoPanelPatient : public TabInfoPanel {
public:
    explicit TabInfoPanelPatient(platform::PlatformControl* owner);
    // Nothing with null; otherwise the character set, the texts, then Layout.
    void FillPatient(const TabPatientContainer* patient);
};

// UID, Date, Time, Modality, Description, Acc_Number, Refering_Physician.
class TabInfoPanelStudy : public TabInfoPanel {
public:
    explicit TabInfoPanelStudy(platform::PlatformControl* owner);
    void FillStudy(const TabStudyContainer* study);
};

// Number, UID, Date, Time, Modality.
class TabInfoPanelSeries : public TabInfoPanel {
public:
    explicit TabInfoPanelSeries(platform::PlatformControl* owner);
    void FillSeries(const TabSeriesContainer* series);
};

// The program-wide panels: created and deleted by the patient-list window
// (series, study, patient), null before and after.
extern TabInfoPanelPatient* InfoPanelPatient;
extern TabInfoPanelStudy* InfoPanelStudy;
extern TabInfoPanelSeries* InfoPanelSeries;
