#pragma once
// A displayable image object: one frame of one image of a loaded series. It
// binds the frame's record to a show port and, for monochrome images with a
// lookup table, to the table that receives the table's bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display/canvas/TiaShowPortBasis.h"
#include "display/view/TnaLUTProcessing.h"

class TabSeriesContainerNode;
class TsgDICOMFileInfoWithPixelRepresentation;
class TnaAvailableDicomObjectBasis;

// Fetches the lookup table's bytes: read `count` bytes at `offset` of `path`
// into `destination`, then call the object's OnLUTDataLoaded.
using TnaReadLUTEvent = std::function<void(const std::string& path, std::int32_t offset, std::int32_t count,
                                           TnaAvailableDicomObjectBasis* image, std::uint8_t* destination,
                                           TabSeriesContainerNode* series)>;

class TnaAvailableDicomObjectBasis {
public:
    TnaAvailableDicomObjectBasis() = default;
    virtual ~TnaAvailableDicomObjectBasis() = default;
    TnaAvailableDicomObjectBasis(const TnaAvailableDicomObjectBasis&) = delete;
    TnaAvailableDicomObjectBasis& operator=(const TnaAvailableDicomObjectBasis&) = delete;

    TiaShowPortBasis* GetShowPort() const { return FShowPort.get(); }
    const TsgDICOMFileInfoWithPixelRepresentation* GetFileInfo() const { return FFileInfo; }
    TnaLUTProcessing* GetLUTProcessing() const { return FLUT.get(); }
    std::int32_t GetPixelRepresentation() const { return FShowPort ? FShowPort->GetPixelRepresentation() : 0; }
    bool IsLUTReady() const { return !FLUT || FLUT->IsLoaded(); }
    void RequestLUTData();
    void OnLUTDataLoaded();

    TnaReadLUTEvent OnReadLUT;

protected:
    void BuildLookupTable();

    std::unique_ptr<TiaShowPortBasis> FShowPort;
    const TsgDICOMFileInfoWithPixelRepresentation* FFileInfo = nullptr;
    std::unique_ptr<TnaLUTProcessing> FLUT;
};

class TnaAvailableDicomObjectUsual : public TnaAvailableDicomObjectBasis {
public:
    explicit TnaAvailableDicomObjectUsual(const TsgDICOMFileInfoWithPixelRepresentation* record);
    ~TnaAvailableDicomObjectUsual() override;
    TiaShowPortUsual* GetShowPortUsual() const { return FShowPortUsual; }

private:
    TiaShowPortUsual* FShowPortUsual = nullptr;
};

class TnaAvailableDicomObjectMPRContainer : public TnaAvailableDicomObjectBasis {
public:
    explicit TnaAvailableDicomObjectMPRContainer(const TsgDICOMFileInfoWithPixelRepresentation* record);
    ~TnaAvailableDicomObjectMPRContainer() override;
    TiaShowPortMPRContainer* GetShowPortMPRContainer() const { return FShowPortMPRContainer; }

private:
    TiaShowPortMPRContainer* FShowPortMPRContainer = nullptr;
};
