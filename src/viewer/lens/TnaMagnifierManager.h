#pragma once
// The magnifier managers of a loaded series: each owns the series' lens and
// drives it from the canvas mouse over the current image. The manager reads
// the image's prepared frame, record, window and view for the lens and keeps
// the lens control (the user interface's image control) over the canvas
// image while the mouse button is held.

#include <cstdint>
#include <memory>

#include "viewer/TnaToolsManager.h"
#include "viewer/lens/TnaMagnifier.h"

namespace platform {
class PlatformImageView;
}

class TnaMagnifierManagerBasis : public TnaToolsManagerBasis {
public:
    ~TnaMagnifierManagerBasis() override;

    void ApplyToAll() override {}
    void Reset() override {}
    virtual void Move(std::int32_t x, std::int32_t y);

    bool IsOptimization() const { return FLens->IsOptimization(); }
    void SetOptimization(bool on) { FLens->SetOptimization(on); }
    std::int32_t GetSize() const { return FLens->GetSize(); }
    void SetSize(std::int32_t size) { FLens->SetSize(size); }
    float GetFactor() const { return FLens->GetFactor(); }
    void SetFactor(float factor) { FLens->SetFactor(factor); }

    // Mouse down at (x, y) of the current image's canvas image: the lens
    // shows there. Nothing without a current image on a canvas or a frame.
    void Start(std::int32_t x, std::int32_t y);
    // Hides the lens.
    void Stop();

    // The control that shows the lens (the user interface's); null until
    // given, the lens then only computes.
    void SetLensImage(platform::PlatformImageView* lensImage) { FLensImage = lensImage; }
    platform::PlatformImageView* GetLensImage() const { return FLensImage; }
    const TnaMagnifier& GetLens() const { return *FLens; }

    // What the lens reads of `image` as its view shows it now; false when
    // the image has no prepared frame or no canvas.
    static bool ViewOf(TnaAvailableDicomObjectBasis* image, TnaMagnifierView& view, TnaMagnifierCanvas& canvas);

protected:
    TnaMagnifierManagerBasis(TnaDicomPackageBasis* package, std::unique_ptr<TnaMagnifier> lens,
                             platform::PlatformImageView* lensImage);

private:
    // Puts the lens picture into the lens control at the lens's place.
    void ShowLens();

    std::unique_ptr<TnaMagnifier> FLens;
    platform::PlatformImageView* FLensImage = nullptr;
    TnaAvailableDicomObjectBasis* FImage = nullptr;
};

class TnaMagnifierManagerUsual : public TnaMagnifierManagerBasis {
public:
    TnaMagnifierManagerUsual(TnaDicomPackageBasis* package, platform::PlatformImageView* lensImage);
};

class TnaMagnifierManagerMPR : public TnaMagnifierManagerBasis {
public:
    TnaMagnifierManagerMPR(TnaDicomPackageBasis* package, platform::PlatformImageView* lensImage);
};
