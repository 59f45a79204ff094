/*
 * Puts radio buttons and captioned radio groups on top of Qt widgets. A click, real or through
 * click(), comes back as clicked or idClicked and ends in OnClick; setChecked raises neither, so
 * choices set by the program are silent. A group identifies its items by the button ids that
 * SetItems hands out, and the other item methods rely on them. When Native() is null, calls do
 * nothing or return a default.
 */
#include "platform/gui/PlatformRadio.h"

#include "platform/gui/PlatformKeyRelease.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace platform {

namespace {

class RadioWidget : public QRadioButton {
public:
    RadioWidget(PlatformRadioButton* c, QWidget* parent) : QRadioButton(parent), FControl(c)
    {
        connect(this, &QRadioButton::clicked, [this] {
            if (FControl && FControl->OnClick) {
                // The handler is copied before the call, so it stays alive even if it replaces
                // OnClick while running.
                auto handler = FControl->OnClick;
                handler();
            }
        });
    }
    PlatformRadioButton* FControl;

protected:
    void keyReleaseEvent(QKeyEvent* e) override
    {
        // The base class goes first: releasing the space bar clicks there, so OnClick comes before
        // OnKeyUp.
        QRadioButton::keyReleaseEvent(e);
        if (FControl) ReportKeyRelease(*e, FControl->OnKeyUp);
    }
};

}  // namespace

PlatformRadioButton::PlatformRadioButton(PlatformControl* parent)
{
    Adopt(new RadioWidget(this, parent ? parent->Native() : nullptr), parent);
}
PlatformRadioButton::~PlatformRadioButton()
{
    if (auto* w = static_cast<RadioWidget*>(Native())) {
        // A widget that outlives the control must no longer reach it, whether through a key event
        // or the click lambda.
        w->FControl = nullptr;
        QObject::disconnect(w, nullptr, nullptr, nullptr);
    }
}
void PlatformRadioButton::SetCaption(const std::string& utf8)
{
    if (auto* w = static_cast<QRadioButton*>(Native())) w->setText(QString::fromStdString(utf8));
}
std::string PlatformRadioButton::GetCaption() const
{
    return Native() ? static_cast<QRadioButton*>(Native())->text().toStdString() : std::string();
}
void PlatformRadioButton::SetChecked(bool checked)
{
    if (auto* w = static_cast<QRadioButton*>(Native())) {
        // Unchecking one of an exclusive set needs the exclusion off.
        const bool exclusive = w->autoExclusive();
        if (!checked) w->setAutoExclusive(false);
        w->setChecked(checked);
        w->setAutoExclusive(exclusive);
    }
}
bool PlatformRadioButton::IsChecked() const { return Native() && static_cast<QRadioButton*>(Native())->isChecked(); }
void PlatformRadioButton::SetEnabled(bool enabled)
{
    if (QWidget* w = Native()) w->setEnabled(enabled);
}
bool PlatformRadioButton::IsEnabled() const { return Native() && Native()->isEnabled(); }
void PlatformRadioButton::Click()
{
    if (auto* w = static_cast<QRadioButton*>(Native()); w && w->isEnabled()) w->click();
}

// The button group and layout are children of box and go with it; the struct itself is deleted by
// the destructor of PlatformRadioGroup.
struct PlatformRadioGroup::Group {
    QGroupBox* box = nullptr;
    QButtonGroup* buttons = nullptr;
    QVBoxLayout* layout = nullptr;
};

PlatformRadioGroup::PlatformRadioGroup(PlatformControl* parent)
{
    auto* box = new QGroupBox(parent ? parent->Native() : nullptr);
    auto* buttons = new QButtonGroup(box);
    buttons->setExclusive(true);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(0);
    QObject::connect(buttons, &QButtonGroup::idClicked, [this](int) {
        if (OnClick) {
            auto handler = OnClick;
            handler();
        }
    });
    FGroup = new Group{box, buttons, layout};
    Adopt(box, parent);
}
PlatformRadioGroup::~PlatformRadioGroup()
{
    if (FGroup->buttons && Native()) QObject::disconnect(FGroup->buttons, nullptr, nullptr, nullptr);
    delete FGroup;
}
void PlatformRadioGroup::SetCaption(const std::string& utf8)
{
    if (auto* w = static_cast<QGroupBox*>(Native())) w->setTitle(QString::fromStdString(utf8));
}
std::string PlatformRadioGroup::GetCaption() const
{
    return Native() ? static_cast<QGroupBox*>(Native())->title().toStdString() : std::string();
}
void PlatformRadioGroup::SetItems(const std::vector<std::string>& utf8)
{
    if (!Native()) return;
    // buttons() returns its own list, so removing entries doesn't disturb the loop.
    for (QAbstractButton* b : FGroup->buttons->buttons()) {
        FGroup->buttons->removeButton(b);
        delete b;
    }
    int id = 0;
    for (const std::string& text : utf8) {
        auto* b = new QRadioButton(QString::fromStdString(text), FGroup->box);
        b->setFocusPolicy(Qt::NoFocus);
        // Ids are the item indexes: three texts get 0, 1 and 2, and a call with new items starts
        // at 0 again.
        FGroup->buttons->addButton(b, id++);
        FGroup->layout->addWidget(b);
    }
}
std::vector<std::string> PlatformRadioGroup::GetItems() const
{
    std::vector<std::string> out;
    if (!Native()) return out;
    // Walks the ids up from 0 and stops at the first one without a button, which works because
    // they have no gaps.
    for (int i = 0; QAbstractButton* b = FGroup->buttons->button(i); ++i) out.push_back(b->text().toStdString());
    return out;
}
void PlatformRadioGroup::SetItemIndex(std::int32_t index)
{
    if (!Native()) return;
    if (index == -1) {
        // An exclusive group refuses to uncheck its checked button, so exclusion is lifted for the
        // loop.
        FGroup->buttons->setExclusive(false);
        for (QAbstractButton* b : FGroup->buttons->buttons()) b->setChecked(false);
        FGroup->buttons->setExclusive(true);
        return;
    }
    // button() gives null for an unknown id, so 3 in a group of three items leaves the choice as
    // it was.
    if (QAbstractButton* b = FGroup->buttons->button(index)) b->setChecked(true);
}
std::int32_t PlatformRadioGroup::GetItemIndex() const { return Native() ? FGroup->buttons->checkedId() : -1; }
void PlatformRadioGroup::ClickItem(std::int32_t index)
{
    if (!Native() || !Native()->isEnabled()) return;
    if (QAbstractButton* b = FGroup->buttons->button(index)) b->click();
}

}  // namespace platform
