#pragma once
// Prepares chosen series for viewing: reads each series' run of image records
// from its source's "StatInfo.dat" (record by record, through range reads of
// the file as TabStatInfoReader asks for them: the records before the run
// only for their frame counts, none after it), takes the Pixel Representation (and, for
// a remote series, the byte order) from the first image's header rows,
// optionally attaches the partner findings of "Lumeda.dat", and hands a
// patient node holding the prepared series with the list of all records.
//
// Byte order: records read from a record file do not know their pixels'.
// A compressed record is little endian by its transfer syntax. The first
// record of a local series takes its order from the header rows; the others
// learn theirs when the viewer's load queue first reads their files. Native
// 8-bit samples of a big-endian file are left to that read as well (marked
// big endian, not known), since only the file's Pixel Data header tells
// whether they lie as swapped byte pairs (OW) or not (OB).
//
// A read given up for its medium (the medium question cancelled, or no one
// to ask) ends the preparation for the whole view with the empty done
// event: the question is asked at most once.
//
// Every request goes through the client manager with an id of its own, so a
// preparation and other requests (the load queue's) run side by side. Series
// are taken in the given order; their records are attached to the built
// patient's series by series UID. A series whose record file holds fewer
// records than its run keeps those present (logged); a series with none is
// left out (logged); a preparation left with nothing ends with an empty done
// event (null patient, no records).
//
// The patient node handed over owns the records; the record list points
// into it. Records of series outside the built patient (a selection over
// several patients) are not kept (logged). The owner destroys the preparator
// after its done event has returned (Droppable), never inside it: the event
// may open a box whose own event loop runs the owner's queued work. The
// event runs from a copy, so a preparator destroyed meanwhile (its owner
// gone) leaves the running event's captures whole.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "records/images/TabDICOMFileWriteRead.h"
#include "records/images/TabStatInfoReader.h"
#include "sources/clients/TsgClientManager.h"
#include "sources/clients/TsgRequester.h"

using TsgPreparedRecords = std::vector<TsgDICOMFileInfoWithPixelRepresentation*>;

class TabSendToViewPreparator : public TsgRequester {
public:
    using PreparedEvent = std::function<void(std::unique_ptr<TabPatientContainerNode> patient,
                                             TsgPreparedRecords records, std::int32_t viewport, bool mpr)>;

    TabSendToViewPreparator(TsgClientManager& manager, const std::string& mode);
    ~TabSendToViewPreparator() override;

    void Start(const std::vector<const TabSeriesContainerNode*>& series, std::int32_t viewport, bool mpr,
               bool findings);
    bool Finished() const { return FFinished; }
    // Finished and its done event has returned: its owner may destroy it.
    bool Droppable() const { return FDropped; }
    // Why the preparation left a series out or ended with nothing, as
    // logged: the last such reason (a read given up for its medium, with
    // what its source said of the file; a series without records); empty
    // when none was met.
    const std::string& WhyNothing() const { return FWhyNothing; }
    // Why a local series prepared has no frame to show (every record of it
    // without one, as a file set's placeholder for an image its build could
    // not read is): its first file named and what the record maker says of
    // it now; empty when none was met.
    const std::string& WhyNoFrame() const { return FWhyNoFrame; }

    PreparedEvent OnPrepared;

    void OnFileResult(std::uint32_t requestId, TsgClientBasis::Buffer bytes) override;
    void OnFileRangeResult(std::uint32_t requestId, TsgClientBasis::Buffer bytes, std::uint8_t flag) override;
    void OnHeaderInfoResult(std::uint32_t requestId, TsgClientBasis::HeaderRows rows) override;

private:
    struct Work {
        std::unique_ptr<TabSeriesContainerNode> series;  // a copy of the chosen node
        std::vector<std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation>> records;
        bool remote = false;
    };
    enum class Step { Idle, Records, Header, Findings, Done };

    bool IsWC() const { return FMode == "WC"; }
    void ReadNextRecords();
    // Asks for the piece of the record file the reader needs next.
    void ReadNextPiece();
    // The records of the current series' run (`run`, read from its first).
    void TakeRecords(TabDICOMFileInfoList run);
    void ReadFirstHeader();
    void ReadNextFindings();
    // Sends the read of `path` through `send`, noting whether the source
    // gave it up for the medium that holds the file (not for another one
    // whose question came up meanwhile).
    template <typename Send>
    void Sent(const std::string& path, Send&& send);
    // After a reply: ends the preparation when a read was given up for its
    // medium (true then).
    bool EndedForMedium();
    // Moves the records into the built patient's series by UID.
    void Assemble();
    void Finish();
    // The path of a record's file in its series.
    std::string RecordPath(const TabSeriesContainerNode& series, const TabDICOMFileInfo& record) const;

    TsgClientManager& FManager;
    std::string FMode;
    std::int32_t FViewport = 0;
    bool FMpr = false;
    bool FFindings = false;
    bool FFinished = false;
    Step FStep = Step::Idle;
    std::uint32_t FRequestId = 0;
    std::uint64_t FRunStart = 0;
    // The record file of the current series and its reader.
    std::string FRecordFile;
    std::unique_ptr<TabStatInfoReader> FReader;
    // Where the last whole reading of a record file ended: the next series'
    // run of the same file is read on from there.
    std::string FReadFile;
    TabStatInfoReader::Place FReadPlace;
    std::unique_ptr<TabPatientContainerNode> FPatient;
    std::vector<Work> FWork;
    std::size_t FCurrent = 0;
    // A read was given up for its medium, and what its source said of it.
    bool FMediumGone = false;
    std::string FMediumCause;
    std::string FWhyNothing;
    std::string FWhyNoFrame;
    TsgPreparedRecords FRecords;
    bool FDropped = false;
    platform::Lifetime FLife;
};

// Gives each series of a list its full image records from its source's
// "StatInfo.dat" (before the series go into the local database), read record
// by record through range reads as the view's preparator reads them. A series
// whose folder holds no "StatInfo.dat" keeps the records it has.
class TabSeriesListWithStaticInfoPreparator : public TsgRequester {
public:
    using PreparedEvent = std::function<void(std::vector<TabSeriesContainerNode*>& series)>;

    explicit TabSeriesListWithStaticInfoPreparator(TsgClientManager& manager);
    ~TabSeriesListWithStaticInfoPreparator() override;

    // The list is borrowed until the done event has returned.
    void Start(std::vector<TabSeriesContainerNode*>& series);
    bool Finished() const { return FFinished; }
    // Finished and its done event has returned: its owner may destroy it.
    bool Droppable() const { return FDropped; }

    PreparedEvent OnPrepared;

    void OnFileRangeResult(std::uint32_t requestId, TsgClientBasis::Buffer bytes, std::uint8_t flag) override;

private:
    void Next();
    void ReadNextPiece();

    TsgClientManager& FManager;
    std::vector<TabSeriesContainerNode*>* FSeries = nullptr;
    std::size_t FIndex = 0;
    std::uint32_t FRequestId = 0;
    std::unique_ptr<TabStatInfoReader> FReader;
    TabDICOMFileInfoList FRead;
    bool FFinished = false;
    bool FDropped = false;
    platform::Lifetime FLife;
};
