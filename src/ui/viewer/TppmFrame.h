#pragma once
// The right-click menu of every viewport: tool windows, pan, measurement
// tools and removal, rotation, localizer, invert, partner marks, synchronize,
// reset and saving the view as a bitmap. Items never tick themselves: a
// ticked item's click fires the negation of its tick, and the viewer core
// sets the tick back through the interfaces.

#include <cstdint>
#include <string>

#include "platform/gui/PlatformMenu.h"
#include "viewer/ui/UiEvent.h"

class TppmFrame {
public:
    TppmFrame();
    ~TppmFrame() = default;
    TppmFrame(const TppmFrame&) = delete;
    TppmFrame& operator=(const TppmFrame&) = delete;

    platform::PlatformMenu ppmToolsUsual;
    platform::PlatformMenuItem* Item(const std::string& name) { return ppmToolsUsual.Find(name); }

    // The item state setters of the interfaces; none fires an event.
    void SetLinkChecked(bool on) { mLink->SetChecked(on); }
    void SetLinkEnabled(bool on) { mLink->SetEnabled(on); }
    void SetSynchronizeChecked(bool on) { mSynchronize->SetChecked(on); }
    void SetSynchronizeEnabled(bool on) { mSynchronize->SetEnabled(on); }
    void SetInvertChecked(bool on) { mInvert->SetChecked(on); }
    void SetLocalizerEnabled(bool on) { mLocalizer->SetEnabled(on); }
    void SetRotation90Enabled(bool on)
    {
        mRotateLeft90->SetEnabled(on);
        mRotateRight90->SetEnabled(on);
    }
    void SetLungCadChecked(bool on) { mLumeda->SetChecked(on); }
    void SetLungCadEnabled(bool on) { mLumeda->SetEnabled(on); }

    // The bitmap save dialog, then OnSaveToFile.
    void SaveToFile();

    UiEvent<std::int32_t> OnMouseMode;
    UiEvent<std::int32_t> OnMeasurementRemove;  // 1 last, 2 active image, 3 all images
    UiEvent<std::int32_t> OnRotation;
    UiEvent<> OnLocalizer;
    UiEvent<bool> OnInvert;
    UiEvent<> OnReset;
    UiEvent<const std::string&> OnSaveToFile;
    UiEvent<bool> OnSynchronize;
    UiEvent<bool> OnLink;
    UiEvent<bool> OnLungCad;

    platform::PlatformMenuItem* mStackNavigator;
    platform::PlatformMenuItem* mLink;
    platform::PlatformMenuItem* mMove;
    platform::PlatformMenuItem* mMeasurement;
    platform::PlatformMenuItem* mLine;
    platform::PlatformMenuItem* mAngle;
    platform::PlatformMenuItem* mPixelsValue;
    platform::PlatformMenuItem* mEllipse;
    platform::PlatformMenuItem* mDelete;
    platform::PlatformMenuItem* mClearActive;
    platform::PlatformMenuItem* mClearAll;
    platform::PlatformMenuItem* mWindowLevel;
    platform::PlatformMenuItem* mZoom;
    platform::PlatformMenuItem* mMagnifier;
    platform::PlatformMenuItem* mRotation;
    platform::PlatformMenuItem* mRotate180;
    platform::PlatformMenuItem* mRotateLeft90;
    platform::PlatformMenuItem* mRotateRight90;
    platform::PlatformMenuItem* mFlipHorizontal;
    platform::PlatformMenuItem* mFlipVertical;
    platform::PlatformMenuItem* mLocalizer;
    platform::PlatformMenuItem* mInvert;
    platform::PlatformMenuItem* mLumeda;
    platform::PlatformMenuItem* mSynchronize;
    platform::PlatformMenuItem* mReset;
    platform::PlatformMenuItem* mCinemNavigator;
    platform::PlatformMenuItem* mSavetoClipboard;
    platform::PlatformMenuItem* mSaveToFile;
};
