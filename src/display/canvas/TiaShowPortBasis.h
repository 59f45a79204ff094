#pragma once
// Binds one displayable image to a canvas and draws it: owns the image's view
// geometry, frame index, window/level and pixel buffer. The buffer renders
// straight into the canvas's image, sized for each paint; the orientation
// letters go on top, then the image's measurements and, while the view asks
// for them, the partner findings' rings. The view can be exported as a BMP or
// JPEG file.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaDisplayTools.h"
#include "display/pixels/TnaMultiFrame.h"
#include "display/pixels/TnaPixelsBuffer.h"
#include "display/view/TnaWindowLevel.h"
#include "display/overlays/iMeasurementView.h"
#include "display/canvas/iShowPortLink.h"

class TabCanvasBasis;
class TiaLUMEDA;
class TnaMeasurement;
class TnaAvailableDicomObjectBasis;
class TnaLUTProcessing;
class TsgDICOMFileInfoWithPixelRepresentation;
class TnaPaletteManager;

class TiaShowPortBasis : public iShowPortLink, public iMeasurementView {
public:
    // The 40-byte header and the 256-entry grey colour table.
    using TBitmapInfo = std::array<std::uint8_t, 40 + 1024>;

    explicit TiaShowPortBasis(TnaAvailableDicomObjectBasis* owner);
    ~TiaShowPortBasis() override;
    TiaShowPortBasis(const TiaShowPortBasis&) = delete;
    TiaShowPortBasis& operator=(const TiaShowPortBasis&) = delete;

    virtual void CreateBuffer();
    virtual void AttachCanvas(TabCanvasBasis* canvas);
    virtual void OnFrameLoaded();

    void Draw();
    void Paint();
    void SetFitMode(std::uint8_t mode);
    void SetPixelRepresentation(std::int32_t value);
    std::int32_t GetPixelRepresentation() const { return FPixelRepresentation; }
    // The Pixel Representation (0028,0103) found in the file's head by the
    // image's first read, before its frame's bytes are handed over: a record
    // whose representation was not known learns it, and the image is drawn,
    // windowed and measured with it. A known representation is kept, and a
    // value other than 0 or 1 (-1: the head held none) teaches nothing.
    void TakePixelRepresentation(std::int32_t value);
    // The Bits Allocated (0028,0100) found in the file's head by the image's
    // first read, before its frame's bytes are handed over: a record that
    // does not know it (one read from an older writer's "StatInfo.dat",
    // which keeps only its whole bytes) learns it when it agrees with those
    // bytes, and the image is refused, naming its size, when its samples are
    // of a size that is not shown. A known value is kept; 0 or less teaches
    // nothing.
    void TakeBitsAllocated(std::int32_t value);
    // What the record learnt (its representation, its Bits Allocated),
    // taken by a view made before it learnt it (the view of another of its
    // frames); nothing when the record does not know it or the view has it.
    void TakeRecordRepresentation();
    void OnLUTLoaded(TnaLUTProcessing* lut);

    TabCanvasBasis* GetCanvas() const { return FCanvas; }
    TnaDicomProcessingBasis* GetDicomProcessing() { return FView.get(); }
    TnaMultiFrame* GetMultiFrame() { return &FMultiFrame; }
    TnaWindowLevel* GetWindowLevel() const override { return FWindowLevel.get(); }
    // The pixel buffer, made when first asked for by an ordinary image's
    // view (null when the image has no frames or no buffer shows its kind).
    TnaPixelsBuffer* GetPixelsBuffer() const;
    // The image whose frame the port shows.
    TnaAvailableDicomObjectBasis* GetOwner() const { return FOwner; }
    std::optional<std::int32_t> GetPixelValue(std::int32_t x, std::int32_t y) const;
    // Why the image is not shown (empty when it is): its buffer's refusal,
    // or why it has none.
    std::string GetRefusal() const;
    // What the canvas shows in place of an image that is not shown.
    static std::string RefusalText(const std::string& refusal) { return "Not shown: " + refusal; }
    const TsgDICOMFileInfoWithPixelRepresentation* GetFileInfo() const;
    const TBitmapInfo& GetBitmapInfo() const { return BitmapInfo(); }
    // The image's measurements, driven by the canvas's measurement events.
    TnaMeasurement* GetMeasurement() const;
    // The measurements when they were made (null before: none to draw,
    // count or clear).
    TnaMeasurement* GetMeasurementIfMade() const { return FMeasurement.get(); }
    // The partner findings' rings; null for an image without findings.
    TiaLUMEDA* GetLumeda() const { return FLumeda.get(); }
    std::int32_t GetBitsPerPixel() const { return FBitsPerPixel; }
    std::int32_t GetBytesPerPixel() const { return FBytesPerPixel; }

    // Memory manager.
    std::int64_t GetBufferSize() const;
    std::int64_t AllocateBuffer();
    std::int64_t FreeBuffer();

    // The size of an exported bitmap file's headers and grey colour table.
    static constexpr std::size_t kBitmapFileHeaderBytes = 14 + 40 + 1024;
    // Bytes of one bitmap row of w pixels: padded to a multiple of 4.
    static std::size_t BitmapRowBytes(std::int32_t w, std::int32_t bytesPerPixel);
    // Writes those kBitmapFileHeaderBytes for a w x h picture of 3 (B, G, R)
    // or 1 (grey) bytes per pixel whose rows (of BitmapRowBytes) follow
    // bottom first.
    static void PutBitmapFileHeader(std::uint8_t* file, std::int32_t w, std::int32_t h, std::int32_t bytesPerPixel);
    // A whole bitmap file of a w x h picture, header written, pixels zero.
    static std::vector<std::uint8_t> NewBitmapFile(std::int32_t w, std::int32_t h, std::int32_t bytesPerPixel);
    // Writes a bitmap file made by NewBitmapFile to `path`: as it is for
    // ".bmp", its picture as a JPEG for ".jpg" (any case). Returns the empty
    // text on success, else what went wrong; nothing is written for another
    // extension.
    static std::string WriteViewFile(const std::string& path, const std::vector<std::uint8_t>& bitmapFile,
                                     std::int32_t w, std::int32_t h, std::int32_t bytesPerPixel);

    // Writes the view to `path` (".bmp" or ".jpg", any case). Returns the
    // empty text on success, else what went wrong; nothing is written for
    // another extension.
    std::string SaveToFile(const std::string& path);

    // iShowPortLink.
    const TnaDicomProcessingBasis* GetDicomProcessing() const override { return FView.get(); }
    const TnaMultiFrame* GetMultiFrame() const override { return &FMultiFrame; }
    const TnaLUTProcessing* GetLookupTable() const override;
    std::string GetFilePath() const override;

    // iMeasurementView.
    const iPixelsGeometry* GetMeasurementGeometry() const override;
    float GetMeasurementAspect() const override;
    std::optional<std::int32_t> GetMeasurementPixelValue(std::int32_t x, std::int32_t y) const override;

    TnaLoadFrameEvent OnLoadFrame;
    std::function<void(TiaShowPortBasis*)> OnAfterDraw;

protected:
    // Points the buffer's output at the canvas image sized for the visible
    // rectangle; false when there is nothing to render into.
    bool PrepareCanvasOutput(const TnaRect& rect);
    void SetHeaderSize(std::int32_t w, std::int32_t h);
    TnaRect VisibleRect();
    // The measurements and, while the view's marker flag is set, the partner
    // rings, drawn on a freshly painted picture.
    void DrawOverlays();
    // The refusal's text, black on white, where the image would be; the
    // reason logged once.
    void ShowRefusal(const std::string& refusal);

    // The bitmap header, made on first use (BitmapInfo).
    mutable std::unique_ptr<TBitmapInfo> FBitmapInfo;
    TBitmapInfo& BitmapInfo() const;
    std::unique_ptr<TnaPaletteManager> FPaletteManager;
    TnaAvailableDicomObjectBasis* FOwner;
    std::unique_ptr<TnaDicomProcessingBasis> FView;
    // Held within the port (the views of a file's frames each have one).
    TnaMultiFrame FMultiFrame;
    std::unique_ptr<TnaWindowLevel> FWindowLevel;
    // Made on first use (GetMeasurement).
    mutable std::unique_ptr<TnaMeasurement> FMeasurement;
    TabCanvasBasis* FCanvas = nullptr;
    std::uint8_t FFitMode = 1;
    TnaDisplayTools FDisplayTools;
    std::int32_t FBitsPerPixel = 24;
    std::int32_t FBytesPerPixel = 3;
    std::unique_ptr<TiaLUMEDA> FLumeda;
    // Made by CreateBuffer; while FBufferDue, at the first GetPixelsBuffer.
    mutable std::unique_ptr<TnaPixelsBuffer> FBuffer;
    mutable bool FBufferDue = false;
    // The frame size a buffer not made yet would have, found once (-1: not yet).
    mutable std::int64_t FDueBufferSize = -1;
    std::int32_t FPixelRepresentation = 0;
    bool FRefusalLogged = false;

private:
    // The measurements' view of the pixel buffer: follows the buffer as it is
    // built again, and answers an empty frame while there is none.
    class BufferGeometry;
    std::unique_ptr<BufferGeometry> FGeometry;
};

class TiaShowPortUsual : public TiaShowPortBasis {
public:
    // `withFindings`: rings for the record's partner findings.
    explicit TiaShowPortUsual(TnaAvailableDicomObjectBasis* owner, bool withFindings = true);
    ~TiaShowPortUsual() override;
    TnaDicomProcessingUsual* GetDicomProcessingUsual() const { return FViewUsual; }

protected:
    TnaDicomProcessingUsual* FViewUsual = nullptr;
};

class TnaAvailableDicomObjectMPRContainer;

// The show port of a slice of a series loaded for reconstruction: it
// prepares the slice but never paints it.
class TiaShowPortMPRContainer : public TiaShowPortUsual {
public:
    explicit TiaShowPortMPRContainer(TnaAvailableDicomObjectMPRContainer* owner);
    void OnFrameLoaded() override;

protected:
    TnaAvailableDicomObjectMPRContainer* FOwnerContainer;
};
