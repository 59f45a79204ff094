#pragma once
// The viewer's tool bar: a borderless strip across the top of the display
// area with the general and image-processing buttons, the tool-window
// toggles, the two choosers, saving, help, About, minimise and close.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformMenu.h"
#include "platform/gui/PlatformToolButton.h"
#include "viewer/ui/UiEvent.h"

class TfmCanvasViewStatusForm;
class TfmMatrixForm;
class TfmAbout;
class TfmToolsBasis;
class TppmFrame;

class TfmUserInterfaceShowForm : public platform::PlatformForm {
public:
    static constexpr std::int32_t kHeight = 37;
    static constexpr std::uint32_t kTitleColour = 7555115;
    static constexpr std::uint32_t kTitleGrey = 8421504;

    TfmUserInterfaceShowForm();
    ~TfmUserInterfaceShowForm() override;

    // The windows the buttons open (set by the user-interface manager).
    struct Windows {
        TfmCanvasViewStatusForm* layoutChooser = nullptr;
        TfmMatrixForm* matrixChooser = nullptr;
        TfmAbout* about = nullptr;
        TfmToolsBasis* measurement = nullptr;
        TfmToolsBasis* navigator = nullptr;
        TfmToolsBasis* windowLevel = nullptr;
        TfmToolsBasis* zoom = nullptr;
        TfmToolsBasis* rotation = nullptr;
        TfmToolsBasis* magnifier = nullptr;
        TfmToolsBasis* info = nullptr;
        TfmToolsBasis* mpr = nullptr;
    };
    void SetWindows(const Windows& windows) { FWindows = windows; }
    // Colour depth, placement and the tool windows bound to their buttons and
    // pop-up items.
    void Bind(TppmFrame* popup);
    void FormShow();

    void tbLocationPackagesClick();
    void tbMatrixClick();
    void tbSaveToClipClick();
    void tbSaveToFileClick();
    void sbHelpClick();
    void mTopicsClick();
    void mAboutClick();

    std::unique_ptr<platform::PlatformPanel> Panel1;
    std::unique_ptr<platform::PlatformPanel> PanelTitle;
    std::unique_ptr<platform::PlatformPanel> ImageColor;
    std::unique_ptr<platform::PlatformPanel> ImageMonochrome;
    std::unique_ptr<platform::PlatformPanel> Panel5;
    std::unique_ptr<platform::PlatformToolButton> tbSelectPatient, tbLocationPackages, tbMatrix, tbLink, tbMPR,
        tbStackNavigator, tbMove, tbMeasurement, tbWindowLevel, tbZoom, tbMagnifier, tbRotation, sbLoco, tbLocalizer,
        tbInvert, tbSynchronize, tbReset, tbCinemator, tbSaveToClip, tbSaveToFile, sbInfo, tbLumeda, tbMPRAlgorithm;
    std::unique_ptr<platform::PlatformToolButton> sbMinimize, sbClose, sbHelp;
    std::unique_ptr<platform::PlatformPanel> Bevel1, Bevel2, Bevel3, Bevel4;
    platform::PlatformMenu ppmHelp;
    platform::PlatformMenuItem* mTopics = nullptr;
    platform::PlatformMenuItem* mAbout = nullptr;

    UiEvent<> OnSelectPatient;
    UiEvent<bool> OnLink;
    UiEvent<std::int32_t> OnMouseMode;
    UiEvent<bool> OnInvert;
    UiEvent<bool> OnSynchronize;
    UiEvent<> OnReset;
    UiEvent<> OnSaveToClipboard;
    UiEvent<const std::string&> OnSaveToFile;
    UiEvent<> OnMinimize;
    UiEvent<> OnLocalizer;
    UiEvent<bool> OnLungCad;
    // The Close button: the user-interface manager saves and ends the program.
    UiEvent<> OnCloseProgram;

private:
    Windows FWindows;
};
