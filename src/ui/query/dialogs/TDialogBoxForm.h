// The question box: a message with an OK button and an optional Cancel
// button. Enter and Escape press Cancel when it is shown, else OK; letters
// press a button through its "&" accelerator (Alt+letter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformToolButton.h"
#include "sources/windows/TiaQuestionBox.h"

class TDialogBoxForm : public platform::PlatformForm {
public:
    // Centred on the owner form when there is one, else on the primary screen.
    explicit TDialogBoxForm(platform::PlatformForm* owner = nullptr);
    ~TDialogBoxForm() override;

    // Captions "&" + OK text and "&" + Cancel text; Cancel hidden when its
    // text is empty. Returns "".
    std::string Initialization(const std::string& message, const std::string& okText, const std::string& cancelText);

    void FormActivate();
    void FormKeyPress(std::int32_t character);
    void FProxyButtonOkClick() { SetModalResult(platform::PlatformModalResult::Ok); }
    void FProxyButtonCancelClick() { SetModalResult(platform::PlatformModalResult::Cancel); }

    std::unique_ptr<platform::PlatformPanel> Image2;
    std::unique_ptr<platform::PlatformPanel> Image3;
    std::unique_ptr<platform::PlatformPanel> Image1;
    std::unique_ptr<platform::PlatformLabel> lblQuestion;
    std::unique_ptr<platform::PlatformToolButton> FProxyButtonOk;
    std::unique_ptr<platform::PlatformToolButton> FProxyButtonCancel;
    // Whether each button's caption is drawn bold.
    bool IsOkBold() const { return FOkBold; }
    bool IsCancelBold() const { return FCancelBold; }

private:
    void SetBold(bool okBold);
    platform::PlatformForm* FOwner;
    bool FOkBold = false;
    bool FCancelBold = false;
};

// The question box for the sources.
class TabQuestionBoxes : public TiaQuestionBox {
public:
    explicit TabQuestionBoxes(platform::PlatformForm* owner = nullptr) : FOwner(owner) {}
    std::int32_t Ask(const std::string& message, const std::string& okText, const std::string& cancelText) override;

private:
    platform::PlatformForm* FOwner;
};
