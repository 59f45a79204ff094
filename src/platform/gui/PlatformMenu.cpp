/*
 * Wraps QAction and QMenu objects in a tree of named items. An item built with a menu gets an
 * action there; a trigger of that action goes through Click to OnClick, while the caption,
 * shortcut, tick and enabled setters store their value and let Refresh copy it to the action. A
 * root item without an action owns the top-level items, whose actions sit in the pop-up's own
 * menu. Items delete their own actions, so they must go before the menu that parents those
 * actions.
 */
#include "platform/gui/PlatformMenu.h"

#include <QAction>
#include <QMenu>

namespace platform {

PlatformMenuItem::PlatformMenuItem(std::string name, QMenu* menu) : FName(std::move(name)), FOwnerMenu(menu)
{
    // Only the menu's root is built without a menu; it has no action, so Refresh does nothing for
    // it.
    if (!menu) return;
    FAction = menu->addAction(QString());
    FAction->setObjectName(QString::fromStdString(FName));
    QObject::connect(FAction, &QAction::triggered, [this] {
        // The tick is the program's: undo Qt's own toggle before the click.
        FAction->setChecked(FChecked);
        Click();
    });
}

PlatformMenuItem::~PlatformMenuItem()
{
    // The children's actions are parented to FSubmenu. Deleting the submenu first would free those
    // actions, and the children would then delete them again.
    FItems.clear();
    if (FAction) {
        // The action belongs to the menu that showed the item; it goes with
        // the item, so the menu never calls into a freed item.
        QObject::disconnect(FAction, nullptr, nullptr, nullptr);
        delete FAction;
    }
    // QAction::setMenu takes no ownership and the submenu has no parent, so it is freed here.
    delete FSubmenu;
}

void PlatformMenuItem::Refresh()
{
    if (!FAction) return;
    QString text = QString::fromStdString(FCaption);
    // QMenu shows the text after a tab in the shortcut column, as in "Save", tab, "Ctrl+S".
    if (!FShortcut.empty()) text += QLatin1Char('\t') + QString::fromStdString(FShortcut);
    FAction->setText(text);
    // An item without a tick is not checkable at all; checkable comes first because only a
    // checkable action can hold a tick.
    FAction->setCheckable(FChecked);
    FAction->setChecked(FChecked);
    FAction->setEnabled(FEnabled);
}

void PlatformMenuItem::SetCaption(const std::string& utf8)
{
    FCaption = utf8;
    Refresh();
}
void PlatformMenuItem::SetShortcutText(const std::string& text)
{
    FShortcut = text;
    Refresh();
}
void PlatformMenuItem::SetHint(const std::string& utf8)
{
    if (FAction) FAction->setToolTip(QString::fromStdString(utf8));
}
void PlatformMenuItem::SetChecked(bool checked)
{
    FChecked = checked;
    Refresh();
}
void PlatformMenuItem::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    Refresh();
}

void PlatformMenuItem::Click()
{
    if (!FEnabled || FSubmenu) return;
    if (OnClick) {
        // The copy keeps the running function alive if the handler replaces OnClick or frees this
        // item.
        auto handler = OnClick;
        handler();
    }
}

PlatformMenuItem* PlatformMenuItem::AddItem(const std::string& name)
{
    if (!FSubmenu) {
        FSubmenu = new QMenu;
        if (FAction) FAction->setMenu(FSubmenu);
    }
    FItems.push_back(std::unique_ptr<PlatformMenuItem>(new PlatformMenuItem(name, FSubmenu)));
    return FItems.back().get();
}

void PlatformMenuItem::AddSeparator()
{
    if (!FSubmenu) {
        FSubmenu = new QMenu;
        if (FAction) FAction->setMenu(FSubmenu);
    }
    FSubmenu->addSeparator();
}

PlatformMenuItem* PlatformMenuItem::Find(const std::string& name)
{
    // Depth first, and the first match wins: a name inside the first item's submenu is found
    // before the same name on a later top-level item.
    for (auto& item : FItems) {
        if (item->FName == name) return item.get();
        if (PlatformMenuItem* inner = item->Find(name)) return inner;
    }
    return nullptr;
}

PlatformMenu::PlatformMenu() : FRoot(new PlatformMenuItem(std::string(), nullptr))
{
    // The root's submenu is the pop-up's own menu.
    FRoot->FSubmenu = nullptr;
}

PlatformMenu::~PlatformMenu() { FRoot.reset(); }

PlatformMenuItem* PlatformMenu::AddItem(const std::string& name)
{
    auto* menu = static_cast<QMenu*>(FPopup.Native());
    FRoot->FItems.push_back(std::unique_ptr<PlatformMenuItem>(new PlatformMenuItem(name, menu)));
    return FRoot->FItems.back().get();
}

void PlatformMenu::AddSeparator() { static_cast<QMenu*>(FPopup.Native())->addSeparator(); }

void PlatformMenu::Clear() { FRoot->FItems.clear(); }

std::unique_ptr<PlatformMenuItem> PlatformMenu::Detach(PlatformMenuItem* item)
{
    auto& items = FRoot->FItems;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->get() != item) continue;
        // Moved out before the erase, which would otherwise destroy the item. Its action leaves
        // the menu but stays with the item, together with any submenu.
        std::unique_ptr<PlatformMenuItem> out = std::move(*it);
        items.erase(it);
        if (out->FAction) static_cast<QMenu*>(FPopup.Native())->removeAction(out->FAction);
        return out;
    }
    return nullptr;
}

void PlatformMenu::Attach(std::unique_ptr<PlatformMenuItem> item)
{
    if (!item) return;
    auto* menu = static_cast<QMenu*>(FPopup.Native());
    if (item->FAction) {
        // The action gets this menu as its parent, so the item may come from another PlatformMenu.
        // It goes to the end: detaching A from A, B, C and attaching it again gives B, C, A.
        item->FAction->setParent(menu);
        menu->addAction(item->FAction);
    }
    item->FOwnerMenu = menu;
    FRoot->FItems.push_back(std::move(item));
}

PlatformMenuItem* PlatformMenu::Find(const std::string& name) { return FRoot->Find(name); }

void PlatformMenu::Popup(std::int32_t x, std::int32_t y) { static_cast<QMenu*>(FPopup.Native())->popup(QPoint(x, y)); }
bool PlatformMenu::IsOpen() const { return static_cast<QMenu*>(const_cast<PlatformPopupMenu&>(FPopup).Native())->isVisible(); }
void PlatformMenu::CloseMenu() { static_cast<QMenu*>(FPopup.Native())->close(); }

}  // namespace platform
