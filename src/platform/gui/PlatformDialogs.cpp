/*
 * Runs the save dialog and two kinds of message box, either through Qt or through a responder
 * function set beforehand. A dialog method asks its responder slot first and builds a Qt dialog
 * only when that slot is empty. The message boxes block in their own event loop until answered,
 * with a BoxAbove object held for that time. The slots are shared by the whole process, so a
 * responder stays in force until it is replaced.
 */
#include "platform/gui/PlatformDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformWindowOrder.h"

namespace platform {

namespace {

// The slot is made at first use, so the order of static construction does not matter; the returned
// reference lets SetSaveResponder assign into it.
std::function<std::optional<std::string>(const PlatformSaveRequest&)>& SaveResponder()
{
    static std::function<std::optional<std::string>(const PlatformSaveRequest&)> responder;
    return responder;
}

std::function<void(const std::string&, const std::string&, PlatformMessageIcon)>& MessageResponder()
{
    static std::function<void(const std::string&, const std::string&, PlatformMessageIcon)> responder;
    return responder;
}

std::function<bool(const std::string&, const std::string&)>& RetryCancelResponder()
{
    static std::function<bool(const std::string&, const std::string&)> responder;
    return responder;
}

// "JPEGs(*.jpg)|*.jpg" becomes "JPEGs(*.jpg) (*.jpg)".
QString QtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs of label and pattern, and a last label without a pattern is
    // dropped: "A|*.a|B" gives only "A (*.a)". Qt expects ";;" between the entries.
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

}  // namespace

std::optional<std::string> PlatformDialogs::RunSave(const PlatformSaveRequest& request)
{
    std::optional<std::string> chosen;
    if (SaveResponder()) {
        chosen = SaveResponder()(request);
    } else {
        const QString folder =
            request.InitialFolder.empty() ? QDir::homePath() : QString::fromStdString(request.InitialFolder);
        const QString path =
            QFileDialog::getSaveFileName(nullptr, QString::fromStdString(request.Title), folder, QtFilter(request.Filter));
        if (!path.isEmpty()) chosen = path.toStdString();
    }
    // An empty path from a responder counts as a cancel, just like no path.
    if (!chosen || chosen->empty()) return std::nullopt;
    // Only a name without a suffix is extended: with "jpg", "photo" becomes "photo.jpg" while
    // "photo.png" stays. A responder's answer is treated the same way.
    if (!request.DefaultExtension.empty() && QFileInfo(QString::fromStdString(*chosen)).suffix().isEmpty())
        chosen->append(".").append(request.DefaultExtension);
    return chosen;
}

void PlatformDialogs::ShowMessage(PlatformControl* owner, const std::string& caption, const std::string& text,
                                  PlatformMessageIcon icon)
{
    // The responder gets caption, text and icon but not the owner, and no window is created.
    if (MessageResponder()) {
        MessageResponder()(caption, text, icon);
        return;
    }
    QMessageBox box(owner ? owner->Native() : nullptr);
    // Modal to the whole program, above its stay-on-top windows (About, the
    // navigator, the tool windows) while it is shown, with the keyboard.
    box.setWindowModality(Qt::ApplicationModal);
    // Set before show(), because Qt hides a window whose flags change.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setIcon(icon == PlatformMessageIcon::Information ? QMessageBox::Information
                : icon == PlatformMessageIcon::Warning   ? QMessageBox::Warning
                : icon == PlatformMessageIcon::Error     ? QMessageBox::Critical
                : icon == PlatformMessageIcon::Question  ? QMessageBox::Question
                                                         : QMessageBox::NoIcon);
    box.show();
    // Declared after the box, so it is destroyed before the box is, once exec() has returned.
    const BoxAbove above(&box);
    box.exec();
}

bool PlatformDialogs::AskRetryCancel(const std::string& caption, const std::string& text,
                                     const PlatformPlacement& place)
{
    if (RetryCancelResponder()) return RetryCancelResponder()(caption, text);
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Retry | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Retry);
    // Closing the box or pressing Escape makes exec() return Cancel, hence false.
    box.setEscapeButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A box without owner is put on the screen under the pointer; a place
    // given moves it before it shows (a moved window is not put again), and
    // once more when showing changed its size.
    const auto moveBox = [&] {
        std::int32_t left = box.x(), top = box.y();
        place(left, top, box.width(), box.height());
        box.move(left, top);
    };
    if (place) {
        // Gives the box its layout size before it shows, so that `place` gets a usable width and
        // height.
        box.adjustSize();
        moveBox();
    }
    const QSize before = box.size();
    box.show();
    // A box laid out at 300 x 120 that shows at 320 x 120 is placed again with the new width; an
    // unchanged size skips this.
    if (place && box.size() != before) moveBox();
    const BoxAbove above(&box);
    return box.exec() == QMessageBox::Retry;
}

void PlatformDialogs::SetSaveResponder(std::function<std::optional<std::string>(const PlatformSaveRequest&)> responder)
{
    // An empty function tests false in RunSave, which brings the real dialog back.
    SaveResponder() = std::move(responder);
}

void PlatformDialogs::SetMessageResponder(
    std::function<void(const std::string&, const std::string&, PlatformMessageIcon)> responder)
{
    MessageResponder() = std::move(responder);
}

void PlatformDialogs::SetRetryCancelResponder(
    std::function<bool(const std::string& caption, const std::string& text)> responder)
{
    RetryCancelResponder() = std::move(responder);
}

}  // namespace platform
