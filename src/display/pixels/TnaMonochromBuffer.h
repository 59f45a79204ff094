#pragma once
// The buffer of MONOCHROME1 and MONOCHROME2 images of 8- or 16-bit samples.
// Each load decodes the frame (native, RLE, lossless or baseline JPEG), takes
// each sample's value from its stored bits (TnaStoredBits), maps the values
// through the image's lookup table when it has one, and keeps them otherwise:
// MONOCHROME1 is inverted by the grey ramp at the output, never on the
// samples. Renders map the samples through the view's grey ramp.

#include <memory>
#include <vector>

#include "display/pixels/TnaOneChanelGroup.h"
#include "codecs/TsgImageConverter.h"

class TnaColorTable;
class TnaWindowLevel;

class TnaMonochromBuffer : public TnaOneChanelGroup {
public:
    TnaMonochromBuffer(const TabDICOMFileInfo* imageRecord, iShowPortLink* showPort);

    std::int32_t GetBytesPerPixel() const override;
    std::optional<std::int32_t> GetPixelValue(std::int32_t x, std::int32_t y) const override;

    // Stage one for a source slice of a reconstruction: decoding and the
    // lookup table (samples read by the image's own sign rule), and the
    // bottom-up row order unless noRowFlip. The state stays 1 unless
    // the rows are flipped; nothing is rendered.
    void Preprocess(bool noRowFlip);

    // The smallest and largest value of the prepared frame (stored units,
    // after the lookup table); false without a prepared, shown frame.
    bool GetValueRange(std::int32_t& lowest, std::int32_t& highest) const;
    // Hands the prepared frame's range to the view's window/level, which
    // takes the first one it is offered.
    void OfferFrameRange(TnaWindowLevel& windowLevel) const;

    std::int32_t GetWindowUsed() const { return FWindowUsed; }
    std::int32_t GetCenterUsed() const { return FCenterUsed; }

protected:
    std::string DecodeAndMap() override;
    void Render(const TnaRenderSink& sink) override;
    Element GetElement() const override;
    std::string CheckRecord() const override;
    // A native frame's samples become their values as they arrive.
    void TakeNative(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) override;

    // The render with its own scales of the output's horizontal and vertical
    // axes (output pixels per buffer pixel); the zoom of the view on both
    // for an ordinary image.
    void RenderScaled(const TnaRenderSink& sink, float zoomX, float zoomY);
    // The element kind of samples held as they are (no lookup table), by the
    // bytes per sample and the pixel representation.
    Element PlainElement() const;
    Element FPrepared = Element::U8;

private:
    Element WantedElement() const;
    // The smallest and largest prepared value, found once per prepared frame
    // (turns and mirrors keep them): the extent of a render's table.
    void FindValueRange();
    template <class T>
    void RenderAs(const TnaRenderSink& sink, const TnaColorTable& ramp, float zoomX, float zoomY);
    const TnaLUTProcessing* Table() const;
    void StoreWindow();

    std::int32_t FWindowUsed = 1;
    std::int32_t FCenterUsed = 0;
    // Made at the first decode (Converter): a buffer made for each frame's
    // view holds none until it decodes.
    std::unique_ptr<TsgImageConverter> FConverter;
    TsgImageConverter& Converter();
    // The main buffer holds the delivered native samples as their values
    // (TakeNative), not as they were stored.
    bool FValuesTaken = false;
    bool FValueRangeKnown = false;
    std::int32_t FValueMin = 0;
    std::int32_t FValueMax = 0;
    // The table from stored value to output pixel of renders whose ramp is
    // not computed, kept between renders so that its memory is reused.
    std::vector<std::uint32_t> FEntries;
};
