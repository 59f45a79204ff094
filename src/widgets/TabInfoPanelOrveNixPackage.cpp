#include "widgets/TabInfoPanelOrveNixPackage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/IniFile.h"
#include "platform/Utf16Text.h"
#include "records/patients/TabCleanPatientName.h"
#include "records/patients/TabPatientList.h"
#include "records/runtime/TvsLanguages.h"

namespace {

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

using platform::Utf16ToUtf8;

}  // namespace

const std::array<const char*, TabInfoPanelOrveNixPackage::kItemCount> TabInfoPanelOrveNixPackage::kItemKeys = {
    "PatientName",      "PatientID",        "PatientSex",           "PatientBirthday",        "StudyUID",
    "StudyDate",        "StudyTime",        "StudyModalityList",    "StudyDescription",       "StudyAccessionNumber",
    "StudyReferingPhysician", "StudyInstitutionName", "SeriesNumber", "SeriesUID",            "SeriesDate",
    "SeriesTime",       "SeriesDescription"};

TabInfoPanelOrveNixPackage::TabInfoPanelOrveNixPackage(platform::PlatformControl* owner, const TvsLanguages* languages,
                                                       const std::string& folder)
    : TabInfoPanel(owner)
{
    FItems.fill("-1");
    const std::string path = platform::IniFile::FindInFolder(
        folder.empty() ? std::filesystem::current_path().string() : folder, "InfoCaption.ini");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    if (!ini) return;
    FConfigured = true;
    FShowRequested = true;
    FPanel->OnClick = nullptr;
    FFontSize = std::clamp(ini->ReadInteger("InfoCaption", "FontSize", 12), kMinFontSize, kMaxFontSize);
    for (std::int32_t i = 0; i < kItemCount; ++i) {
        const std::string text = ini->ReadString("InfoCaption", kItemKeys[std::size_t(i)], "");
        const auto star = text.find('*');
        if (star != std::string::npos) FItems[std::size_t(i)] = Trim(text.substr(0, star));
    }
    FCloseButton = std::make_unique<platform::PlatformSpeedButton>(FPanel.get());
    FCloseButton->SetBounds(FPanel->Width() - 17 - 4, 2, 17, 17);
    FCloseButton->SetGlyph("GLYPH_CLOSE_LIT");
    const std::u16string hide = languages ? languages->Translate("Hide") : TvsLanguages::KeyToText("Hide");
    FCloseButton->SetHint(std::string(" ").append(Utf16ToUtf8(hide)).append(" "));
    FCloseButton->OnClick = [this] {
        FShowRequested = false;
        Hide();
    };
    FMargin = 5;
    FGap = 15;
    std::int32_t line = 0;
    for (std::int32_t i = 0; i < kItemCount; ++i) {
        if (FItems[std::size_t(i)] == "-1") continue;
        AddCaption(line, FItems[std::size_t(i)]);
        AddValue(line);
        ++line;
    }
}

TabInfoPanelOrveNixPackage::~TabInfoPanelOrveNixPackage() { FCloseButton.reset(); }

platform::PlatformLabel* TabInfoPanelOrveNixPackage::CreateLineLabel(std::int32_t line)
{
    platform::PlatformLabel* label = TabInfoPanel::CreateLineLabel(line);
    label->SetFont("Arial", FFontSize, false);
    label->SetTop(std::int32_t(std::trunc(double(line) * FFontSize * 1.6 + 5)));
    label->SetFontColor(0x000000);
    label->OnClick = nullptr;
    return label;
}

void TabInfoPanelOrveNixPackage::AddCaption(std::int32_t line, const std::string& text)
{
    platform::PlatformLabel* label = CreateLineLabel(line);
    label->SetText(text);
    FCaptions.emplace_back(label);
}

void TabInfoPanelOrveNixPackage::AddValue(std::int32_t line)
{
    platform::PlatformLabel* label = CreateLineLabel(line);
    label->SetFont("Arial", FFontSize, true);
    FValues.emplace_back(label);
    FValueCharsets.push_back(1);
}

void TabInfoPanelOrveNixPackage::Show()
{
    if (!FConfigured || !FShowRequested) return;
    FPanel->BringToFront();
    FPanel->SetVisible(true);
}

void TabInfoPanelOrveNixPackage::FillFromSeries(const TabSeriesContainerNode* series)
{
    if (!FConfigured || !series) return;
    const TabStudyContainerNode* study = series->FStudy;
    const TabPatientContainerNode* patient = study ? study->FPatient : nullptr;
    std::size_t value = 0;
    for (std::int32_t i = 0; i < kItemCount && value < FValues.size(); ++i) {
        if (FItems[std::size_t(i)] == "-1") continue;
        std::string text;
        switch (i) {
        case 0: text = patient ? TabCleanPatientName().Clean(patient->GetUnicodeField(1)) : ""; break;
        case 1: text = patient ? patient->GetUnicodeField(0) : ""; break;
        case 2: text = patient ? patient->GetUnicodeField(3) : ""; break;
        case 3: text = patient ? patient->GetUnicodeField(2) : ""; break;
        case 11: text = series->GetUnicodeField(6); break;
        case 12: case 13: case 14: case 15: text = series->GetUnicodeField(i - 12); break;
        case 16: text = series->GetUnicodeField(5); break;
        default: text = study ? study->GetUnicodeField(i - 3) : ""; break;  // study texts 1 to 7
        }
        FValues[value++]->SetText(text);
    }
    Layout();
    if (FCloseButton) {
        FPanel->SetWidth(FPanel->Width() + FCloseButton->Width() + 6);
        FCloseButton->SetLeft(FPanel->Width() - FCloseButton->Width() - 6);
    }
    PlaceTopRight();
}

void TabInfoPanelOrveNixPackage::PlaceTopRight()
{
    const std::int32_t parentWidth = FOwner ? FOwner->Width() : 0;
    MoveTo(24, parentWidth - FPanel->Width() - 6);
}
