/*
 * Wraps an editable Qt combo box whose list SetItems rebuilds in sorted order. Both setters block
 * the box's signals while they work, so changes made by the program do not look like the user's.
 */
#include "platform/gui/PlatformComboBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace platform {

PlatformComboBox::PlatformComboBox(PlatformControl* parent)
{
    auto* w = new QComboBox(parent ? parent->Native() : nullptr);
    w->setEditable(true);
    w->setInsertPolicy(QComboBox::NoInsert);
    Adopt(w, parent);
}

void PlatformComboBox::SetItems(const std::vector<std::string>& utf8)
{
    auto* w = static_cast<QComboBox*>(Native());
    if (!w) return;
    const QSignalBlocker block(w);
    // Saved first, because clear() and the first addItem() both change the edit text; it is put
    // back last.
    const QString text = w->currentText();
    std::vector<std::string> sorted = utf8;
    // Byte order, so "Zoo" comes before "apple"; duplicates stay.
    std::sort(sorted.begin(), sorted.end());
    w->clear();
    for (const std::string& s : sorted) w->addItem(QString::fromStdString(s));
    w->setEditText(text);
}

std::vector<std::string> PlatformComboBox::GetItems() const
{
    std::vector<std::string> out;
    if (auto* w = static_cast<QComboBox*>(Native()))
        for (int i = 0; i < w->count(); ++i) out.push_back(w->itemText(i).toStdString());
    return out;
}

void PlatformComboBox::SetText(const std::string& utf8)
{
    if (auto* w = static_cast<QComboBox*>(Native())) {
        const QSignalBlocker block(w);
        w->setEditText(QString::fromStdString(utf8));
    }
}

std::string PlatformComboBox::GetText() const
{
    return Native() ? static_cast<QComboBox*>(Native())->currentText().toStdString() : std::string();
}

}  // namespace platform
