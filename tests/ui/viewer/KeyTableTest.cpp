// The viewer's key table, on the container, the tool bar and a tool window,
// and the text entries that keep their editing keys.
#include <memory>

#include "ShellFixture.h"
#include "platform/gui/PlatformComboBox.h"
#include "platform/gui/PlatformLineEdit.h"
#include "ui/tools/TfmMeasurement.h"

namespace {

class KeyTableTest : public ShellFixture {};

struct KeyCase {
    int key;
    Qt::KeyboardModifiers mods;
    std::vector<std::string> expected;
};

const KeyCase kKeys[] = {
    {Qt::Key_Delete, Qt::NoModifier, {"DeleteLast"}},
    {Qt::Key_Delete, Qt::ControlModifier, {"ClearActive"}},
    {Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier, {"ClearActive"}},
    {Qt::Key_Delete, Qt::ShiftModifier, {"ClearAll"}},
    {Qt::Key_Delete, Qt::AltModifier, {"DeleteLast"}},
    {Qt::Key_S, Qt::ControlModifier, {}},
    {Qt::Key_F10, Qt::NoModifier, {}},
    {Qt::Key_F10, Qt::ControlModifier, {"minimised", "Minimize"}},
    {Qt::Key_Home, Qt::NoModifier, {"First"}},
    {Qt::Key_Home, Qt::ControlModifier, {"First"}},
    {Qt::Key_PageUp, Qt::NoModifier, {"PreviousPage"}},
    {Qt::Key_Left, Qt::NoModifier, {"Step -1"}},
    {Qt::Key_Left, Qt::ShiftModifier, {"Step -1"}},
    {Qt::Key_Right, Qt::ControlModifier, {"Step 1"}},
    {Qt::Key_PageDown, Qt::NoModifier, {"NextPage"}},
    {Qt::Key_End, Qt::NoModifier, {"Last"}},
    {Qt::Key_A, Qt::NoModifier, {}},
    {Qt::Key_Up, Qt::NoModifier, {}},
};

TEST_F(KeyTableTest, EveryWindowWithTheKeyHandler)
{
    Create();
    UI->Show();
    std::vector<std::pair<const char*, QWidget*>> targets = {
        {"container", fmContainerCanvasManager->Native()},
        {"tool bar", fmUserInterfaceShowForm->Native()},
        {"zoom window", fmZoom->Native()},
        {"navigator window", fmNavigator->Native()},
    };
    for (const auto& [name, widget] : targets)
        for (const KeyCase& c : kKeys) {
            SendKey(widget, c.key, c.mods);
            EXPECT_EQ(TakeLog(), c.expected) << name << " key " << c.key << " mods " << int(c.mods);
        }
}

TEST_F(KeyTableTest, MinimiseWorksWithoutAnOnMinimizeHandler)
{
    Create();
    UI->GetGeneral()->OnMinimize.Clear();
    SendKey(fmContainerCanvasManager->Native(), Qt::Key_F10, Qt::ControlModifier);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"minimised"});
}

TEST_F(KeyTableTest, TextEntryKeepsItsEditingKeys)
{
    Create();
    // A value edit of a tool window, as the window/level window has.
    platform::PlatformLineEdit edWindow(fmWindowLevel->PanelTop.get());
    platform::SetControlName(edWindow, "edWindow");
    edWindow.SetText("400");
    fmWindowLevel->Show();
    edWindow.SetFocus();
    ASSERT_TRUE(edWindow.HasFocus());
    QWidget* edit = edWindow.Native();
    const KeyCase cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, {}},
        {Qt::Key_Delete, Qt::ControlModifier, {}},
        {Qt::Key_Left, Qt::NoModifier, {}},
        {Qt::Key_Right, Qt::NoModifier, {}},
        {Qt::Key_Home, Qt::NoModifier, {}},
        {Qt::Key_End, Qt::NoModifier, {}},
        {Qt::Key_PageDown, Qt::NoModifier, {"NextPage"}},
        {Qt::Key_F10, Qt::ControlModifier, {"minimised", "Minimize"}},
        {Qt::Key_S, Qt::ControlModifier, {}},
    };
    for (const KeyCase& c : cases) {
        SendKey(edit, c.key, c.mods);
        EXPECT_EQ(TakeLog(), c.expected) << "key " << c.key;
    }
    // The edit itself got the keys: End then Delete at the end changes
    // nothing, Home then Delete removes the first digit.
    SendKey(edit, Qt::Key_Home);
    SendKey(edit, Qt::Key_Delete);
    EXPECT_EQ(edWindow.GetText(), "00");
    EXPECT_TRUE(TakeLog().empty());

    // Elsewhere in the same window the table holds again.
    fmWindowLevel->PanelTop->Native()->setFocus();
    SendKey(fmWindowLevel->PanelTop->Native(), Qt::Key_Delete);
    SendKey(fmWindowLevel->Native(), Qt::Key_Delete);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"DeleteLast"}));
}

// The measurement window's calibration unit box is an editable combo box:
// the keys typed into it edit its text and do not reach the images.
TEST_F(KeyTableTest, EditableComboBoxKeepsItsEditingKeys)
{
    Create();
    fmMeasurement->Show();
    fmMeasurement->SetExpanded(true);
    fmMeasurement->cbCalibr->SetText("mm");
    fmMeasurement->cbCalibr->SetFocus();
    // The form's focus widget gets the keys (the box, or its edit).
    QWidget* box = fmMeasurement->Native()->focusWidget();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box == fmMeasurement->cbCalibr->Native() || box->parentWidget() == fmMeasurement->cbCalibr->Native());
    for (const KeyCase& c : std::initializer_list<KeyCase>{{Qt::Key_Delete, Qt::NoModifier, {}},
                                                          {Qt::Key_Left, Qt::NoModifier, {}},
                                                          {Qt::Key_Right, Qt::NoModifier, {}},
                                                          {Qt::Key_Home, Qt::NoModifier, {}},
                                                          {Qt::Key_End, Qt::NoModifier, {}},
                                                          {Qt::Key_PageDown, Qt::NoModifier, {"NextPage"}}}) {
        SendKey(box, c.key, c.mods);
        EXPECT_EQ(TakeLog(), c.expected) << "key " << c.key;
    }
    SendKey(box, Qt::Key_Home);
    SendKey(box, Qt::Key_Delete);
    EXPECT_EQ(fmMeasurement->cbCalibr->GetText(), "m");
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(KeyTableTest, DestroyingTheViewerWhileAnEditHasTheFocus)
{
    Create();
    auto edWindow = std::make_unique<platform::PlatformLineEdit>(fmWindowLevel->PanelTop.get());
    fmWindowLevel->Show();
    UI->Show();
    edWindow->SetFocus();
    fmWindowLevel->Activate();
    QApplication::processEvents();
    Holder.reset();  // windows close while the edit has the focus
    QApplication::processEvents();
    EXPECT_EQ(fmWindowLevel, nullptr);
    edWindow.reset();  // its window went with the tool window
}

}  // namespace
