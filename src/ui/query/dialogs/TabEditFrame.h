// The entries of the series edit window: patient name, ID (digits only),
// birth date, sex, accession number, and the referring physician and study
// description chosen from, or added to, the texts used before
// ("RefPhysicianName.ini", "StudyDescription.ini" in the settings folder).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/PlatformComboBox.h"
#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformDateEdit.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformPasswordEdit.h"
#include "records/patients/TabEditContainer.h"
#include "ui/query/dialogs/TabRememberedList.h"

class TabEditFrame : public platform::PlatformPanel {
public:
    // `folder`: where the remembered lists are; the current directory when empty.
    TabEditFrame(platform::PlatformControl* parent, const std::string& folder = std::string());
    ~TabEditFrame() override;

    TabEditContainer& FGetEditContainer() { return FContainer; }
    // Loads both remembered lists, chooses "M" and the first entries; "".
    std::string Initialization();
    // Shows a container; a birth date that is not a valid date gives the
    // reason and the window must not be shown.
    std::string ReInitialization(const TabEditContainer& texts);
    void FillEditContainer();
    void UpdateComboBox();
    void Clear();
    void FSetUserInterfaceActive(bool active);
    void edPatientNameChange();
    // Drops every character but the digits and Backspace.
    static void edPatientIDKeyPress(std::int32_t& character);

    std::unique_ptr<platform::PlatformLabel> Label1;
    std::unique_ptr<platform::PlatformLabel> lblPatientName, lblPatientID, lblBirthDay, lblSex, lblAccNumber,
        lblStudyRP, lblStudyDescription;
    std::unique_ptr<platform::PlatformTextEntry> edPatientName, edPatientID, edAccessionNumber;
    std::unique_ptr<platform::PlatformDateEdit> cbPatientBirthDate;
    std::unique_ptr<platform::PlatformComboBox> cbPatientSex, cbRefPhysicianName, cbStudyDescription;

    std::function<void(TabEditFrame*)> OnChange;

    TabRememberedList FDescriptions;
    TabRememberedList FPhysicians;

private:
    static void ChooseOrAdd(platform::PlatformComboBox& box, const std::string& text);
    static void Update(platform::PlatformComboBox& box, TabRememberedList& list);
    TabEditContainer FContainer;
};
