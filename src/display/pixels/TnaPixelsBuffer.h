#pragma once
// The frame buffer behind a displayed image. It asks for its frame's bytes
// through its loader event, takes the reply, prepares the frame once per load
// (decoding, value mapping, bottom-up row order, quarter turn) and renders the
// visible rectangle, flipped and zoomed, into its canvas's image on every draw.
//
// A prepared main buffer holds GetWidth x GetHeight elements of
// GetBytesPerPixel bytes, rows bottom-up (its first row is the bottom row of
// the picture as the view shows it), nothing between rows. Monochrome elements
// are 8- or 16-bit little-endian samples, colour elements 32-bit pixels with
// byte 0 zero, then red, green, blue.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "display/pixels/TiaJEPGDecompression.h"
#include "display/pixels/TnaFrameBlock.h"
#include "display/pixels/TnaRenderSink.h"
#include "display/pixels/iPixelsGeometry.h"
#include "display/canvas/iShowPortLink.h"
#include "records/images/TabFrameCount.h"

class TabDICOMFileInfo;
class TabSeriesContainerNode;
class TnaPixelsBuffer;

// The loader event: read `length` bytes at `offset` of the file `path`, hand
// them to the destination's CopyReply and then call the show port's
// frame-loaded operation.
using TnaLoadFrameEvent = std::function<void(const std::string& path, std::uint64_t offset, std::uint64_t length,
                                             TnaPixelsBuffer* destination, TabSeriesContainerNode* series)>;

class TnaPixelsBuffer : public iPixelsGeometry {
public:
    // How the prepared main buffer holds one element: an 8- or 16-bit
    // sample, unsigned or signed, or a 32-bit colour pixel.
    enum class Element { U8, S8, U16, S16, Pixel32 };
    // The largest prepared frame accepted, in bytes.
    static constexpr std::int64_t kMaxFrameBytes = std::int64_t(1) << 30;
    // The most frames of one image shown (each has a view of its own): the
    // records' bound, which they hold too.
    static constexpr std::int32_t kMaxFrames = kFrameLimit;

    TnaPixelsBuffer(const TabDICOMFileInfo* imageRecord, iShowPortLink* showPort);
    virtual ~TnaPixelsBuffer();
    TnaPixelsBuffer(const TnaPixelsBuffer&) = delete;
    TnaPixelsBuffer& operator=(const TnaPixelsBuffer&) = delete;

    // The buffer a show port builds for the record's photometric
    // interpretation and layout, or null when it shows nothing of the kind.
    static std::unique_ptr<TnaPixelsBuffer> Create(const TabDICOMFileInfo* imageRecord, iShowPortLink* showPort,
                                                   std::int32_t pixelRepresentation);

    virtual std::int32_t GetBytesPerPixel() const = 0;
    // The element kind of the prepared main buffer (for readers of
    // GetBuffer: a monochrome frame's samples after a lookup table are
    // unsigned, whatever the file's pixel representation).
    Element GetSampleType() const { return GetElement(); }
    // The output size of a render of the visible rectangle last shown.
    std::int32_t GetOutputWidth() const { return OutputWidthOf(GetRect()); }
    std::int32_t GetOutputHeight() const { return OutputHeightOf(GetRect()); }
    // The output size of a render of `visible` at the view's zoom.
    virtual std::int32_t OutputWidthOf(const TnaRect& visible) const;
    virtual std::int32_t OutputHeightOf(const TnaRect& visible) const;
    // The output size of a render of `extent` visible pixels at `zoom`, every
    // output column kept (the output images carry their own row stride).
    static std::int32_t OutputWidthFor(float zoom, std::int32_t extent);
    static std::int32_t OutputHeightFor(float zoom, std::int32_t extent);

    // Draw: store the rectangle; when the frame must be fetched, fire the loader
    // event and return false; otherwise prepare, render into the output and
    // return true.
    virtual bool ShowRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // The prepared value showing the file's pixel (x, y), top-left origin, in
    // modality units; none outside the frame, without a prepared frame, show
    // port or read-back.
    virtual std::optional<std::int32_t> GetPixelValue(std::int32_t x, std::int32_t y) const;

    // Where renders go (the canvas's own image).
    void SetOutput(const TnaRenderSink& sink) { FSink = sink; }
    const TnaRenderSink& GetOutput() const { return FSink; }

    const std::uint8_t* GetBuffer() const { return FMain.Data(); }
    // Bytes held by the main buffer (0 without one).
    std::int64_t GetMainBytes() const { return FMain.Size(); }
    std::uint8_t* GetBuffer() { return FMain.Data(); }
    std::int32_t GetState() const { return FState; }
    std::int32_t GetWidth() const override;
    std::int32_t GetHeight() const override;
    std::int32_t GetColumns() const;
    std::int32_t GetRows() const;
    std::int64_t GetFrameSize() const;
    bool IsRotatedLeft() const override { return FRotatedLeft; }
    bool IsRotatedRight() const override { return FRotatedRight; }
    bool IsRowsFlipped() const override { return FRowsFlipped; }
    bool IsColumnsFlipped() const override { return FColumnsFlipped; }
    float GetZoom() const override { return FZoom; }
    TnaRect GetRect() const override { return TnaRect{FLeft, FTop, FRight, FBottom}; }
    void SetPixelRepresentation(std::int32_t value) { FPixelRepresentation = value; }
    std::int32_t GetPixelRepresentation() const { return FPixelRepresentation; }
    static std::int32_t GetStoredBitsMask(std::int32_t bits);

    // Why this image's frames are not shown (empty when they are).
    const std::string& GetRefusal() const { return FRefusal; }
    // The record learnt its Bits Allocated since the buffer was made (at
    // its file's first read): the buffer refuses the image when its samples
    // are of a size it does not show. Nothing when it has not.
    void TakeRecordSampleSize();
    // Why Create builds no buffer for the record (its photometric
    // interpretation); empty when it builds one.
    static std::string RefusalOf(const TabDICOMFileInfo* imageRecord);
    // Why no frame of the record is shown (empty when its frames are): what
    // Create refuses for it (its kind, size, samples, compression), or a
    // native frame shorter than the image it declares. It walks the record's
    // frames once: what the views of its frames are made by, once per record.
    static std::string CheckImage(const TabDICOMFileInfo* imageRecord);
    // Logs the refusal once: "Image not shown: FILE: why".
    void ReportRefusal();
    // True when the frame held is blank (refused, cut short or undecodable).
    bool IsBlank() const { return FBlank; }
    // Why the frame held is blank, as logged ("Frame blank: ..."): what its
    // decoder said, or what the reply lacked; empty when it is not blank or
    // nothing was said (an empty reply, told by the reader).
    std::string GetBlankReason() const { return FBlank ? FBlankReason : std::string(); }

    // Memory manager: the main buffer of GetFrameSize zero bytes. Returns the
    // size allocated; 0 when one exists, the frame is refused or the
    // allocation failed (logged).
    std::int64_t AllocateMainBuffer();
    std::int64_t ReleaseMainBuffer();

    bool IsStale() const;
    virtual bool Load();
    // The byte range (offset, length) of the view's frame as the record now
    // says, the request's shape kept for its reply: what Load asks for, and
    // what a request already asked for becomes when the record takes its
    // file's layout anew. Nothing (the image refused) when it has none.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> ShapeRequest();
    // The reply of the request in flight: keeps a compressed frame (gathered
    // over its fragment items), copies a native one into the main buffer. A
    // reply cut short leaves the frame blank, logged; an empty one is not
    // logged here (see IsReplyEmpty).
    void CopyReply(const std::uint8_t* bytes, std::size_t count);
    // Whether the last reply ended before the frame's own bytes did (a native
    // frame's range; a compressed frame's fragment items, headers included),
    // and those bytes: exact for a native frame, for a compressed one what
    // the items that did arrive show at the least.
    bool IsReplyShort() const { return FReplyShort; }
    std::uint64_t GetReplyFrameBytes() const { return FReplyFrameBytes; }
    // Whether the last reply brought no bytes at all: the file could not be
    // read (its medium is out, or it is not there).
    bool IsReplyEmpty() const { return FReplyEmpty; }
    // Whether the request in flight was shaped for big-endian words (Load).
    bool IsRequestShapedForWords() const { return FRequestSwapPairs; }
    // After an empty reply: the frame stays not loaded and is drawn blank,
    // without a new request on each redraw of the same showing; it is asked
    // for again when the image is shown anew (ForgetUnread) or another frame
    // of it is shown.
    void MarkFrameUnread();
    void ForgetUnread() { FUnread = false; }
    // Whether the view's frame is the one left unread.
    bool IsFrameUnread() const { return FUnread && ViewFrame() == FUnreadFrame; }
    // The frame has arrived: state 1, as delivered (top row first, unturned).
    // False when there is no main buffer to hold it.
    bool MarkFrameLoaded();
    // MarkFrameLoaded, then Prepare.
    void OnFrameLoaded();
    // A lookup table that arrived after the frame: the frame is fetched again
    // and mapped through it.
    void OnLookupTableAttached();
    void Prepare();

    TnaLoadFrameEvent OnLoadFrame;

protected:
    // Stage one: turn the delivered bytes into mapped elements in the main
    // buffer, rows still top first. Returns the empty text or why the frame is
    // blank.
    virtual std::string DecodeAndMap() = 0;
    // Stage two's render of the prepared, oriented main buffer.
    virtual void Render(const TnaRenderSink& sink) = 0;
    // The element kind of the prepared main buffer.
    virtual Element GetElement() const = 0;
    // Whether this buffer can show the record (empty) or why not, by what the
    // record says of its image, not by each of its frames.
    virtual std::string CheckRecord() const;
    // The size of the record's samples, as refusals name it ("12 bits
    // allocated", "10 bits stored in 8 bits allocated"): its Bits Allocated
    // where the record knows it. A record that does not (one read from an
    // older writer's "StatInfo.dat" before its file's first read) keeps it
    // in whole bytes (FBytesPerSample, 0 below 8 bits) beside the bits
    // stored, so a size between whole bytes may show as more bits stored
    // than its bytes hold: it is then named by its bits stored, the least
    // it can be.
    static std::string SampleSize(const TabDICOMFileInfo& record);
    // Whether the record's samples are stored in exactly `bytes` whole bytes
    // each: allocated in them (Bits Allocated is bytes x 8, where the record
    // knows it), with no more bits stored than they hold.
    static bool SamplesInBytes(const TabDICOMFileInfo& record, std::int32_t bytes);
    // Why native frame `frame` of `bytes` cannot be shown: it is shorter than
    // the image; empty when it holds it.
    std::string ShortNativeFrame(std::int32_t frame, std::uint64_t bytes) const;
    // Puts `bytes` delivered bytes of a native frame into the main buffer at
    // `to` (`from` may be `to`: bytes put there already); as they are unless
    // the buffer takes its samples' values on the way.
    virtual void TakeNative(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes);
    // The main buffer holds a new frame of the view's frame index as it came:
    // state 1, top row first, unturned.
    void HoldNewFrame();

    // The delivered native bytes (in the main buffer) or compressed block.
    const std::uint8_t* Delivered() const;
    std::size_t DeliveredSize() const;
    // Replaces the main buffer by a new zero-filled block of `bytes`; false
    // (logged) when it cannot be had.
    bool ReplaceMainBuffer(std::int64_t bytes);
    void Refuse(const std::string& reason);
    void MarkBlank(const std::string& reason);
    void RenderBlank(const TnaRenderSink& sink);
    // Bytes of one image in the file's own layout (rows x columns x samples x
    // bytes per sample).
    std::int64_t NativeImageBytes() const;

    void FlipRows();
    void FlipColumns();
    void RotateRight();
    void RotateLeft();

    const TabDICOMFileInfo* FInfo;
    iShowPortLink* FShowPort;
    std::int32_t FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
    // The main buffer: the delivered native frame, then the prepared one.
    TnaFrameBlock FMain;
    std::unique_ptr<std::uint8_t[]> FCompressed;
    std::size_t FCompressedSize = 0;
    std::size_t FNativeReceived = 0;
    bool FReplyShort = false;
    bool FReplyEmpty = false;
    std::uint64_t FReplyFrameBytes = 0;
    // A frame left unread by an empty reply, and which one.
    bool FUnread = false;
    std::int32_t FUnreadFrame = 0;
    std::int32_t FFrameIndex = 0;
    bool FRotatedLeft = false;
    bool FRotatedRight = false;
    bool FRowsFlipped = false;
    bool FColumnsFlipped = false;
    float FZoom = 1.0f;
    std::int32_t FState = 0;
    std::int32_t FPixelRepresentation = 0;
    TnaRenderSink FSink;
    TiaJEPGDecompression FJPEG;
    std::string FRefusal;
    bool FRefusalLogged = false;
    // The record's Bits Allocated when the buffer last checked it.
    std::int32_t FCheckedBitsAllocated = 0;
    bool FBlank = false;
    std::string FBlankReason;
    // The request in flight.
    std::uint64_t FRequestLength = 0;
    std::uint64_t FRequestFrameBytes = 0;
    bool FRequestGather = false;
    // Byte pairs swapped on arrival: the request starts on the word holding
    // the frame's first byte, this many bytes before it.
    bool FRequestSwapPairs = false;
    std::uint64_t FRequestLead = 0;

    // The view's state (defaults without a show port).
    const TnaDicomProcessingBasis* View() const;
    bool ViewRotatedLeft() const;
    bool ViewRotatedRight() const;
    float ViewZoom() const;
    std::int32_t ViewFrame() const;

private:
    void RunPrepare();
    bool Encapsulated() const;
};
