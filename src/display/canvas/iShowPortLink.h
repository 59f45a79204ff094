#pragma once
// What a pixel buffer reads of the show port that owns it: the view geometry,
// the frame index, the window/level of monochrome images, the image's lookup
// table once it has arrived, and the path of the image's file.

#include <string>

class TnaDicomProcessingBasis;
class TnaLUTProcessing;
class TnaMultiFrame;
class TnaWindowLevel;

class iShowPortLink {
public:
    virtual ~iShowPortLink() = default;

    virtual const TnaDicomProcessingBasis* GetDicomProcessing() const = 0;
    virtual const TnaMultiFrame* GetMultiFrame() const = 0;
    // Null for colour images.
    virtual TnaWindowLevel* GetWindowLevel() const = 0;
    // Null when the image has no lookup table or its bytes have not arrived.
    virtual const TnaLUTProcessing* GetLookupTable() const = 0;
    // The path of the image's file, as its series resolves the record's file
    // name (TabSeriesContainerNode::FilePathOf).
    virtual std::string GetFilePath() const = 0;
};
