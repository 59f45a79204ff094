/*
 * Shows an error in a box without a parent, blocking the caller in a nested event loop until it
 * closes.
 */
#include "platform/gui/PlatformErrorBox.h"

#include <QMessageBox>
#include <QString>

namespace platform::gui {

void ShowErrorBox(const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

}  // namespace platform::gui
