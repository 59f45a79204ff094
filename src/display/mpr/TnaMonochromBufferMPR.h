#pragma once
// The pixel buffer of a reconstructed plane. Its frame is never read from a
// file: on a draw that needs it, its fill computes the plane (a copy or a
// slab of the plane's index) from the prepared main buffers of the source
// slices; the buffer then turns, mirrors and renders it like any monochrome
// frame, with the rows of the plane scaled by the view's aspect.
//
// The plane's record gives the plane's rows and columns and the slices' bytes
// per sample. Its samples are signed or unsigned as the fill read the
// slices' (unsigned table entries when a lookup table mapped them, else by
// the pixel representation the show port gives), and the renders and the
// read-back take them so. The aspect goes to the display axis that carries
// the plane's rows: the vertical one when the view is not turned, the
// horizontal one when it is turned a quarter.
//
// Fills happen when the buffer is stale (never filled, or the turn changed),
// the plane's index or first slice moved, the slab settings were changed, or
// the plane record's size changed (the window of loaded slices was resized:
// the main buffer is then reallocated to the new size, and nothing is ever
// written past it). Zoom, flips, pan and window changes only render again.
// The memory manager allocates the main buffer (AllocateMainBuffer) before
// the first draw; without it the plane shows blank.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display/mpr/TnaFillMPRBuffer.h"
#include "display/pixels/TnaMonochromBuffer.h"

class TnaMPRProcessing;
class TsgMPRSingleAlgorithmContainer;

class TnaMonochromBufferMPR : public TnaMonochromBuffer {
public:
    // `planeRecord`: the plane's own record (not owned). `showPort`: the
    // plane's show port, giving the view geometry with its aspect and the
    // window/level (not owned). `processing`: the plane's position, giving
    // the plane kind, the index and the first slice of the window (not
    // owned). `slices`: the source slices. The slab settings are the
    // processing's until SetAlgorithm gives others.
    TnaMonochromBufferMPR(const TabDICOMFileInfo* planeRecord, iShowPortLink* showPort,
                          const TnaMPRProcessing* processing, const TnaFillMPRBuffer::TnaSliceSet& slices);
    ~TnaMonochromBufferMPR() override;

    void SetAlgorithm(TsgMPRSingleAlgorithmContainer* algorithm);
    TsgMPRSingleAlgorithmContainer* GetAlgorithm() const { return FAlgorithm; }
    // The source slices changed (a new list, or another slice arrived).
    void SetSlices(const TnaFillMPRBuffer::TnaSliceSet& slices);
    const TnaFillMPRBuffer& GetFill() const { return *FFill; }
    // Plane index of the last fill (-1 before the first one).
    std::int32_t GetLastIndex() const { return FLastIndex; }

    // Fills the plane when it must (see above). Never asks for a frame: it
    // always returns false.
    bool Load() override;
    // Called before each fill: the show port gives the buffer the pixel
    // representation its slices learnt since the plane was built.
    std::function<void()> OnBeforeFill;

    // Output size of a render of `visible` at the view's zoom, the axis that
    // carries the plane's rows scaled by the aspect.
    std::int32_t OutputWidthOf(const TnaRect& visible) const override;
    std::int32_t OutputHeightOf(const TnaRect& visible) const override;
    // The scales of the output's horizontal and vertical axes for a zoom
    // and aspect, rounded to single precision.
    static void AxisZooms(float zoom, float aspect, bool turned, float& horizontal, float& vertical);

    // The samples a fill reads of a source slice's buffer: its main buffer
    // when the slice has been prepared as a source slice (state not 0, rows
    // top first, `rows` x `columns` elements of `bytesPerSample` bytes), else
    // null.
    static const std::uint8_t* SliceSamples(const TnaPixelsBuffer* slice, std::int32_t rows, std::int32_t columns,
                                            std::int32_t bytesPerSample);
    // The most rows or columns a plane has.
    static constexpr std::int64_t kMaxPlaneSide = 65535;
    // Why a plane of `columns` x `rows` samples of `bytesPerSample` bytes
    // cannot be shown (its size, its samples, its bytes), or the empty text.
    static std::string CheckPlane(std::int64_t columns, std::int64_t rows, std::int32_t bytesPerSample);
    // Why samples of the record's Bits Allocated are not read as planes' samples
    // ("" when they are: a whole number of the bytes per sample it keeps, or not
    // known).
    static std::string CheckBitsAllocated(const TabDICOMFileInfo& record);
    // A slice set over slice buffers given by index (null for a slice
    // without a buffer); samples are read as the slices hold them once
    // prepared, signed when `pixelRepresentation` is not 0 and no lookup
    // table made them unsigned.
    static TnaFillMPRBuffer::TnaSliceSet MakeSliceSet(std::function<const TnaPixelsBuffer*(std::int32_t)> slice,
                                                      std::int32_t count, std::int32_t rows, std::int32_t columns,
                                                      std::int32_t bytesPerSample, std::int32_t pixelRepresentation);

protected:
    std::string DecodeAndMap() override;
    void Render(const TnaRenderSink& sink) override;
    Element GetElement() const override;
    std::string CheckRecord() const override;

private:
    // The plane's samples: of the slices' width, signed as the fill read them.
    Element PlaneElement() const;
    float ViewAspect() const;
    bool ViewTurned() const;

    std::unique_ptr<TnaFillMPRBuffer> FFill;
    const TnaMPRProcessing* FProcessing;
    TsgMPRSingleAlgorithmContainer* FAlgorithm = nullptr;
    std::int32_t FLastIndex = -1;
    std::int32_t FLastFirstSlice = -1;
    std::int64_t FLastFrameBytes = -1;
};
