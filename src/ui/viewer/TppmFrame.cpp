/*
 * Builds the viewport menu once in the constructor and turns clicks into events, several of them
 * carrying a small number that tells apart items sharing one event. The items for the stack
 * navigator, window level, zoom and magnifier get no handler here; the tool bar's Bind passes them
 * to their tool windows. Ticks and most enabled states are changed later through the setters, and
 * a toggle's next event depends on the tick they left.
 */
#include "ui/viewer/TppmFrame.h"

#include "platform/gui/PlatformDialogs.h"
#include "ui/viewer/UiTexts.h"

namespace {
// The degree sign as UTF-8 bytes, matching the UTF-8 text from Tr that it is appended to.
const char* const kDegree = "\xC2\xB0";
}

TppmFrame::TppmFrame()
{
    // The parent is generic so that the same helper fills both the menu itself and the submenus of
    // its items.
    auto add = [](auto& parent, const char* name, const std::string& caption) {
        platform::PlatformMenuItem* item = parent.AddItem(name);
        item->SetCaption(caption);
        return item;
    };
    platform::PlatformMenu& m = ppmToolsUsual;
    mStackNavigator = add(m, "mStackNavigator", ui::Tr("Stack_Navigator"));
    mLink = add(m, "mLink", ui::Tr("Link"));
    mMove = add(m, "mMove", ui::Tr("Move"));
    mMeasurement = add(m, "mMeasurement", ui::Tr("Measurement"));
    mLine = add(*mMeasurement, "mLine", ui::Tr("Line"));
    mAngle = add(*mMeasurement, "mAngle", ui::Tr("Angle"));
    mPixelsValue = add(*mMeasurement, "mPixelsValue", ui::Tr("Pixel_Value"));
    mEllipse = add(*mMeasurement, "mEllipse", ui::Tr("Ellipse"));
    mMeasurement->AddSeparator();
    mDelete = add(*mMeasurement, "mDelete", ui::Tr("Delete"));
    mDelete->SetShortcutText("Del");
    mClearActive = add(*mMeasurement, "mClearActive", ui::Tr("Clear_Active"));
    mClearActive->SetShortcutText("Ctrl+Del");
    mClearAll = add(*mMeasurement, "mClearAll", ui::Tr("Clear_All"));
    mClearAll->SetShortcutText("Shift+Del");
    mWindowLevel = add(m, "mWindowLevel", ui::Tr("Window_Level"));
    // A new column after a bar: a separator here.
    m.AddSeparator();
    mZoom = add(m, "mZoom", ui::Tr("Zoom"));
    mMagnifier = add(m, "mMagnifier", ui::Tr("Magnifier"));
    mRotation = add(m, "mRotation", ui::Tr("Rotation"));
    mRotate180 = add(*mRotation, "mRotate180", ui::Tr("Rotate_on_180") + kDegree);
    mRotateLeft90 = add(*mRotation, "mRotateLeft90", ui::Tr("Rotate_on_-90") + kDegree);
    mRotateRight90 = add(*mRotation, "mRotateRight90", ui::Tr("Rotate_on_90") + kDegree);
    mFlipHorizontal = add(*mRotation, "mFlipHorizontal", ui::Tr("Flip_Horizontal"));
    mFlipVertical = add(*mRotation, "mFlipVertical", ui::Tr("Flip_Vertical"));
    mLocalizer = add(m, "mLocalizer", ui::Tr("Localizer"));
    // Starts disabled and stays so until SetLocalizerEnabled is called.
    mLocalizer->SetEnabled(false);
    mInvert = add(m, "mInvert", ui::Tr("Invert"));
    mLumeda = add(m, "mLumeda", ui::Tr("Lung_CAD"));
    mLumeda->SetHint(ui::Tr("Lung_CAD"));
    m.AddSeparator();
    mSynchronize = add(m, "mSynchronize", ui::Tr("Synchronize"));
    mReset = add(m, "mReset", ui::Tr("Reset"));
    mCinemNavigator = add(m, "mCinemNavigator", ui::Tr("Cinema"));
    mSavetoClipboard = add(m, "mSavetoClipboard", ui::Tr("Save_to_Clipboard"));
    mSavetoClipboard->SetEnabled(false);
    mSaveToFile = add(m, "mSaveToFile", ui::Tr("Save_to_File"));

    // The tick is read at the click but not changed: an unticked item sends true, and keeps
    // sending true until SetLinkChecked sets the tick. Invert, lung CAD and synchronize work the
    // same way.
    mLink->OnClick = [this] { OnLink(!mLink->IsChecked()); };
    mMove->OnClick = [this] { OnMouseMode(1); };
    // One event serves all three removals; the number sets how far the removal reaches.
    mDelete->OnClick = [this] { OnMeasurementRemove(1); };
    mClearActive->OnClick = [this] { OnMeasurementRemove(2); };
    mClearAll->OnClick = [this] { OnMeasurementRemove(3); };
    mRotate180->OnClick = [this] { OnRotation(1); };
    mRotateLeft90->OnClick = [this] { OnRotation(2); };
    mRotateRight90->OnClick = [this] { OnRotation(3); };
    // The rotation codes do not follow the menu order: the horizontal flip sends 5 and the
    // vertical flip 4. Receivers depend on these numbers, so reordering the items must not
    // renumber them.
    mFlipHorizontal->OnClick = [this] { OnRotation(5); };
    mFlipVertical->OnClick = [this] { OnRotation(4); };
    mLocalizer->OnClick = [this] { OnLocalizer(); };
    mInvert->OnClick = [this] { OnInvert(!mInvert->IsChecked()); };
    mLumeda->OnClick = [this] { OnLungCad(!mLumeda->IsChecked()); };
    mSynchronize->OnClick = [this] { OnSynchronize(!mSynchronize->IsChecked()); };
    mReset->OnClick = [this] { OnReset(); };
    mSaveToFile->OnClick = [this] { SaveToFile(); };
}

void TppmFrame::SaveToFile()
{
    platform::PlatformSaveRequest request;
    request.Title = ui::Tr("Save_Image_As_Bitmap_File");
    request.Filter = "Bitmaps (*.bmp)|*.bmp";
    request.DefaultExtension = "bmp";
    // The working folder is never changed by the dialog.
    if (const auto path = platform::PlatformDialogs::RunSave(request)) OnSaveToFile(*path);
}
