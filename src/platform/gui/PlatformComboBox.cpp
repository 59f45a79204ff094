#include "platform/gui/PlatformComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/gui/PlatformKeyCharFilter.h"

namespace platform {

namespace {
QComboBox* BoxOf(const PlatformControl& c) { return static_cast<QComboBox*>(c.Native()); }
}  // namespace

PlatformComboBox::PlatformComboBox(PlatformControl* parent, Kind kind, bool sorted) : FKind(kind), FSorted(sorted)
{
    auto* w = new QComboBox(parent ? parent->Native() : nullptr);
    w->setEditable(kind == Kind::Editable);
    // Entries are placed by AddItem; typed texts are not added on Enter.
    w->setInsertPolicy(QComboBox::NoInsert);
    w->installEventFilter(new PlatformKeyCharFilter(w, &OnKeyPress));
    if (QLineEdit* edit = w->lineEdit()) {
        edit->installEventFilter(new PlatformKeyCharFilter(edit, &OnKeyPress));
        QObject::connect(edit, &QLineEdit::textEdited, [this] {
            if (!FQuiet && OnChange) OnChange();
        });
    }
    QObject::connect(w, &QComboBox::activated, [this](int) {
        if (!FQuiet && OnChange) OnChange();
    });
    Adopt(w, parent);
}

PlatformComboBox::~PlatformComboBox()
{
    if (QComboBox* w = BoxOf(*this)) {
        QObject::disconnect(w, nullptr, nullptr, nullptr);
        if (QLineEdit* edit = w->lineEdit()) QObject::disconnect(edit, nullptr, nullptr, nullptr);
    }
}

void PlatformComboBox::Clear()
{
    if (QComboBox* w = BoxOf(*this)) {
        const QString text = w->currentText();
        w->clear();
        if (FKind == Kind::Editable) w->setEditText(text);
    }
}

std::int32_t PlatformComboBox::AddItem(const std::string& utf8)
{
    QComboBox* w = BoxOf(*this);
    if (!w) return -1;
    const QString item = QString::fromStdString(utf8);
    const QString text = w->currentText();
    int at = w->count();
    if (FSorted) {
        at = 0;
        // Case-insensitive order, as sorted list boxes keep it.
        while (at < w->count() && QString::compare(w->itemText(at), item, Qt::CaseInsensitive) <= 0) ++at;
    }
    w->insertItem(at, item);
    // Inserting may move the choice; an editable box keeps its text.
    if (FKind == Kind::Editable) w->setEditText(text);
    return at;
}

void PlatformComboBox::SetItems(const std::vector<std::string>& utf8)
{
    if (QComboBox* w = BoxOf(*this)) w->clear();
    for (const std::string& s : utf8) AddItem(s);
    SetItemIndex(-1);
}

std::vector<std::string> PlatformComboBox::GetItems() const
{
    std::vector<std::string> items;
    if (QComboBox* w = BoxOf(*this))
        for (int i = 0; i < w->count(); ++i) items.push_back(w->itemText(i).toStdString());
    return items;
}

std::int32_t PlatformComboBox::GetCount() const { return BoxOf(*this) ? BoxOf(*this)->count() : 0; }

std::int32_t PlatformComboBox::IndexOf(const std::string& utf8) const
{
    QComboBox* w = BoxOf(*this);
    if (!w) return -1;
    const QString item = QString::fromStdString(utf8);
    for (int i = 0; i < w->count(); ++i)
        if (w->itemText(i) == item) return i;
    return -1;
}

void PlatformComboBox::SetItemIndex(std::int32_t index)
{
    QComboBox* w = BoxOf(*this);
    if (!w) return;
    FQuiet = true;
    w->setCurrentIndex(index >= 0 && index < w->count() ? index : -1);
    if (index < 0 && FKind == Kind::Editable) w->setEditText(QString());
    FQuiet = false;
}

std::int32_t PlatformComboBox::GetItemIndex() const { return BoxOf(*this) ? BoxOf(*this)->currentIndex() : -1; }

std::string PlatformComboBox::GetText() const
{
    QComboBox* w = BoxOf(*this);
    if (!w) return std::string();
    if (FKind == Kind::Editable) return w->currentText().toStdString();
    return w->currentIndex() >= 0 ? w->itemText(w->currentIndex()).toStdString() : std::string();
}

void PlatformComboBox::SetText(const std::string& utf8)
{
    QComboBox* w = BoxOf(*this);
    if (!w || FKind != Kind::Editable) return;
    FQuiet = true;
    w->setEditText(QString::fromStdString(utf8));
    FQuiet = false;
}

void PlatformComboBox::SetFocus()
{
    if (QWidget* w = Native()) w->setFocus(Qt::OtherFocusReason);
}

}  // namespace platform
