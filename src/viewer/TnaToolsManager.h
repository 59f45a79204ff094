// The data-side tool managers of a loaded series: each performs its tool's
// operations on the current image of the series and, while its apply-to-all
// flag is set, copies the result to every image of the series.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TnaDicomPackageBasis;
class TnaAvailableDicomObjectBasis;
class TnaDicomProcessingBasis;
class TnaWindowLevel;
class TnaMeasurement;

class TnaToolsManagerBasis {
public:
    explicit TnaToolsManagerBasis(TnaDicomPackageBasis* package) : FPackage(package) {}
    virtual ~TnaToolsManagerBasis() = default;
    TnaToolsManagerBasis(const TnaToolsManagerBasis&) = delete;
    TnaToolsManagerBasis& operator=(const TnaToolsManagerBasis&) = delete;

    virtual void ApplyToAll() = 0;
    virtual void Reset() = 0;

    bool IsApplyToAll() const { return FApplyToAll; }
    // Stores the flag; when it is set, copies the current state at once.
    void SetApplyToAll(bool on);

    // The image at the navigator's index (null without a package or images).
    TnaAvailableDicomObjectBasis* GetCurrentImage() const;
    TnaAvailableDicomObjectBasis* GetImage(std::int32_t i) const;
    std::int32_t GetImageCount() const;
    std::string GetModality() const;

protected:
    TnaDicomProcessingBasis* CurrentView() const;
    static TnaDicomProcessingBasis* ViewOf(TnaAvailableDicomObjectBasis* image);
    // Copies the current view's state to every image's view (pan excluded).
    void CopyViewToAll();

    bool FApplyToAll = false;
    TnaDicomPackageBasis* FPackage;
};

class TnaImageProcessingManager : public TnaToolsManagerBasis {
public:
    using TnaToolsManagerBasis::TnaToolsManagerBasis;
    void ApplyToAll() override;
    void Reset() override;

    void Pan(std::int32_t dx, std::int32_t dy);
    bool GetInvert() const;
    void SetInvert(bool on);
    bool IsLungCadVisible() const;
    void SetLungCadVisible(bool on);
    void FlipHorizontal();
    void FlipVertical();
    void Rotate180();
    void RotateRight();
    void RotateLeft();
    void ResetOrientation();
    bool IsRotationEnabled() const { return FRotationEnabled; }
    void SetRotationEnabled(bool on) { FRotationEnabled = on; }
    bool IsLungCadAvailable() const { return FLungCadAvailable; }
    void SetLungCadAvailable(bool on) { FLungCadAvailable = on; }

private:
    template <typename F>
    void OnView(F change);
    bool FRotationEnabled = true;
    bool FLungCadAvailable = true;
};

class TnaWindowLevelManager : public TnaToolsManagerBasis {
public:
    using TnaToolsManagerBasis::TnaToolsManagerBasis;
    void ApplyToAll() override;
    void Reset() override;

    bool HasWindowLevel() const { return Current() != nullptr; }
    std::int32_t GetWindow() const;
    void SetWindow(std::int32_t width);
    std::int32_t GetLevel() const;
    void SetLevel(std::int32_t centre);
    std::int32_t GetPresetCount() const;
    void SelectPreset(std::int32_t i);
    std::int32_t GetBitsStored() const;

private:
    TnaWindowLevel* Current() const;
};

class TnaZoomManager : public TnaToolsManagerBasis {
public:
    using TnaToolsManagerBasis::TnaToolsManagerBasis;
    void ApplyToAll() override;
    void Reset() override;

    float GetZoom() const;
    void SetZoom(float zoom);
    std::int32_t GetFixedZoom() const;
    void SetFixedZoom(std::int32_t mode);
    // Every image's zoom-changed event reaches OnImageZoomChanged.
    void BindImages();
    void OnImageZoomChanged();

    std::function<void()> OnZoomChanged;
};

class TnaMeasurementManager : public TnaToolsManagerBasis {
public:
    using TnaToolsManagerBasis::TnaToolsManagerBasis;
    void ApplyToAll() override {}
    void Reset() override {}

    bool IsMonochrome() const { return FMonochrome; }
    void SetMonochrome(bool on);
    std::int32_t GetKind() const;
    void SetKind(std::int32_t kind);
    bool HasShapes() const;
    bool HasShapesOnAnyImage() const;
    bool IsMonochromeImage() const;
    bool IsLineSelected() const;
    std::string GetUnitName() const;
    void DeleteLast();
    void ClearActive();
    void ClearAll();
    void Calibrate(bool allImages, float length, const std::string& unit);
    void MouseDown(std::int32_t x, std::int32_t y);
    void MouseMove(std::int32_t x, std::int32_t y);
    void MouseUp();

private:
    TnaMeasurement* Current() const;
    static TnaMeasurement* Of(TnaAvailableDicomObjectBasis* image);
    // The image's measurements when they were made (null before).
    static TnaMeasurement* MadeOf(TnaAvailableDicomObjectBasis* image);
    bool FMonochrome = false;
};
