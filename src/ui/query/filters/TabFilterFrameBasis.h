// The rules both filter frames share: the entries of a patient-list query
// (patient, study, series, verification and a study-date condition given as
// a period before today or as a date range) turned into a
// TabFiltersContainer and back. The frames differ in their captions only:
// TabTelmoraFilterFrame translates them, TabFilterFrame shows fixed English
// ones.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/gui/PlatformComboBox.h"
#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformDateEdit.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformPasswordEdit.h"
#include "platform/gui/PlatformToolButton.h"
#include "records/patients/TabFiltersContainer.h"

class TabFilterFrameBasis : public platform::PlatformPanel {
public:
    // The verification entries as the filter carries them.
    static constexpr std::array<const char*, 3> kVerifyKeys = {"All", "Verified", "Notverified"};

    ~TabFilterFrameBasis() override;

    // The frame's container filled from the entries; it stays the frame's.
    TabFiltersContainer& GetFilters();
    // Shows a container; the frame is then in date-range mode.
    void SetFilters(const TabFiltersContainer& filters);
    // Resets the container, clears the entries, then runs the change rule.
    void Clear();
    bool GetCleared() const { return FCleared; }

    // Handlers.
    void edEditChange();
    void lblDayMonthClick();
    void btMode1Click();
    void btMode2Click();
    void cbDayChange() { StatusRule(); }
    void edPatientNameKeyPress(std::int32_t character);

    bool IsPeriodMode() const { return pnlMode1->IsVisible(); }
    bool IsMonthUnit() const { return FMonthUnit; }
    // The index of the chosen verification entry.
    std::int32_t VerifyIndex() const { return cbVerify->GetItemIndex(); }

    // Today's date (the system clock unless a test sets another).
    std::function<platform::DateTimeValue()> FToday;

    std::unique_ptr<platform::PlatformLabel> Label1, Label2, Label3;
    std::unique_ptr<platform::PlatformLabel> lblPatientName, lblPatientID, lblSex;
    std::unique_ptr<platform::PlatformTextEntry> edPatientName, edPatientID, edPatientSex;
    std::unique_ptr<platform::PlatformLabel> lblStudyModality, lblAccNumber, lblStudyRP, lblStudyUID, lblStudyDescription;
    std::unique_ptr<platform::PlatformTextEntry> edStudyModality, edAccNumber, edStudyRP, edStudyUID, edStudyDescription;
    std::unique_ptr<platform::PlatformPanel> pnlMode1;
    std::unique_ptr<platform::PlatformToolButton> btMode1;
    std::unique_ptr<platform::PlatformComboBox> cbDay, cbMonth;
    std::unique_ptr<platform::PlatformLabel> lblDayMonth, lblBefore;
    std::unique_ptr<platform::PlatformPanel> pnlMode2;
    std::unique_ptr<platform::PlatformToolButton> btMode2;
    std::unique_ptr<platform::PlatformLabel> Label4, Label5;
    std::unique_ptr<platform::PlatformDateEdit> dtpDateBegin, dtpDateEnd;
    std::unique_ptr<platform::PlatformLabel> lblSeriesUID;
    std::unique_ptr<platform::PlatformTextEntry> edSeriesUID;
    std::unique_ptr<platform::PlatformLabel> lblVerify;
    std::unique_ptr<platform::PlatformComboBox> cbVerify;

    bool FCleared = false;
    bool FStudyUIDRequired = false;
    std::unique_ptr<TabFiltersContainer> FContainer;
    std::function<void(bool cleared)> OnStatusChanged;
    std::function<void(std::int32_t character)> OnKeyPress;

    // The captions of the frame's labels and entries.
    struct Captions {
        std::string patient, name, id, sex, study, modality, accNumber, physician, studyUid, description, series,
            seriesUid, verify, days, month, before, mode, from, to;
        std::array<std::string, 3> verifyEntries;
    };

protected:
    TabFilterFrameBasis(platform::PlatformControl* parent, const Captions& captions, std::int32_t width,
                        std::int32_t height);
    // The series-UID edit is disabled while a required study UID is missing.
    void SeriesUidRule();
    // The series-UID label follows the edit's state (TabFilterFrame only).
    virtual void SeriesUidStateChanged(bool) {}
    std::vector<platform::PlatformControl*> Entries() const;
    std::vector<platform::PlatformLabel*> Labels() const;

private:
    void StatusRule();
    void ShowUnit(bool month);
    platform::DateTimeValue TodayDate() const;
    Captions FCaptions;
    bool FMonthUnit = false;
};
