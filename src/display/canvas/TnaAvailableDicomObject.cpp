/*
 * Ties an image record to its optional lookup table and its show port. Construction stores the
 * record, builds the table if the record describes one, then creates the port. Table data comes
 * later: RequestLUTData passes the read to a handler, and OnLUTDataLoaded marks the table loaded
 * and tells the port.
 */
#include "display/canvas/TnaAvailableDicomObject.h"

#include "records/images/TabDICOMFileInfo.h"
#include "records/patients/TabPatientList.h"

void TnaAvailableDicomObjectBasis::BuildLookupTable()
{
    if (FFileInfo && (FFileInfo->FPhotometric == 1 || FFileInfo->FPhotometric == 2) &&
        TnaLUTProcessing::LayoutOf(*FFileInfo).entries > 0)
        FLUT = std::make_unique<TnaLUTProcessing>(FFileInfo);
}

void TnaAvailableDicomObjectBasis::RequestLUTData()
{
    // A table exists only when FFileInfo was non-null, so this check also covers the dereference
    // below.
    if (!FLUT || !OnReadLUT) return;
    TabSeriesContainerNode* series = FFileInfo->FSeries;
    // Without a series the bare file name serves as the path.
    const std::string path =
        series ? series->FilePathOf(FFileInfo->FFileName.View()) : std::string(FFileInfo->FFileName.View());
    OnReadLUT(path, FLUT->GetDataOffset(), FLUT->GetDataSize(), this, FLUT->GetTable(), series);
}

void TnaAvailableDicomObjectBasis::OnLUTDataLoaded()
{
    if (!FLUT) return;
    FLUT->SetLoaded();
    if (FShowPort) FShowPort->OnLUTLoaded(FLUT.get());
}

TnaAvailableDicomObjectUsual::TnaAvailableDicomObjectUsual(const TsgDICOMFileInfoWithPixelRepresentation* record)
{
    // Set first, because BuildLookupTable reads it.
    FFileInfo = record;
    BuildLookupTable();
    auto port = std::make_unique<TiaShowPortUsual>(this);
    // Taken before the move empties `port`; FShowPort keeps ownership.
    FShowPortUsual = port.get();
    FShowPort = std::move(port);
    FShowPort->SetPixelRepresentation(record ? record->DrawnPixelRepresentation() : 0);
}

TnaAvailableDicomObjectUsual::~TnaAvailableDicomObjectUsual()
{
    FShowPort.reset();
    FLUT.reset();
}

TnaAvailableDicomObjectMPRContainer::TnaAvailableDicomObjectMPRContainer(
    const TsgDICOMFileInfoWithPixelRepresentation* record)
{
    FFileInfo = record;
    BuildLookupTable();
    auto port = std::make_unique<TiaShowPortMPRContainer>(this);
    FShowPortMPRContainer = port.get();
    FShowPort = std::move(port);
    FShowPort->SetPixelRepresentation(record ? record->DrawnPixelRepresentation() : 0);
}

TnaAvailableDicomObjectMPRContainer::~TnaAvailableDicomObjectMPRContainer()
{
    // The port goes before the table, whose raw pointer OnLUTLoaded gave it.
    FShowPort.reset();
    FLUT.reset();
}
