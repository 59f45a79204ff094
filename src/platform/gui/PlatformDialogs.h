// The save-file dialog and the message box. Tests install a responder that
// answers in place of the user (and sees what would have been shown).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

class PlatformControl;

struct PlatformSaveRequest {
    std::string Title;
    std::string Filter;            // "JPEGs(*.jpg)|*.jpg"
    std::string DefaultExtension;  // "jpg"
    std::string InitialFolder;     // empty: the user's home folder
};

enum class PlatformMessageIcon { None, Information, Warning, Error, Question };

class PlatformDialogs {
public:
    // The chosen path (with the default extension added when the name has
    // none), or nothing when cancelled.
    static std::optional<std::string> RunSave(const PlatformSaveRequest& request);
    // An information box with an OK button, modal to the whole program,
    // kept above its windows (the stay-on-top ones too) while it is shown
    // and given the keyboard; it opens over its owner when it has one.
    static void ShowMessage(PlatformControl* owner, const std::string& caption, const std::string& text,
                            PlatformMessageIcon icon);
    // Moves a window of `width` x `height` from the place it would take, its
    // top-left corner (`left`, `top`), to where the caller wants it.
    using PlatformPlacement =
        std::function<void(std::int32_t& left, std::int32_t& top, std::int32_t width, std::int32_t height)>;
    // A warning box with Retry and Cancel, modal to the whole program, kept
    // above its windows as ShowMessage's box is and given the keyboard;
    // true for Retry (closing the box is Cancel). It has no owner: without
    // `place` it opens where the platform puts such a box, with `place`
    // where that moves it.
    static bool AskRetryCancel(const std::string& caption, const std::string& text,
                               const PlatformPlacement& place = {});

    // Answers in place of the dialogs; std::nullopt from the save responder
    // is a cancel. Empty functions restore the real dialogs.
    static void SetSaveResponder(std::function<std::optional<std::string>(const PlatformSaveRequest&)> responder);
    static void SetMessageResponder(
        std::function<void(const std::string& caption, const std::string& text, PlatformMessageIcon)> responder);
    static void SetRetryCancelResponder(std::function<bool(const std::string& caption, const std::string& text)> responder);
};

}  // namespace platform
