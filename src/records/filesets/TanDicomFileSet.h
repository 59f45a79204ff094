// The file-set service: builds a directory from the files of a folder, opens
// a DICOMDIR, writes "DICOMDIR" and "StatInfo.dat" into the file-set folder
// and fills patient lists from the directory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/filesets/TanDicomDirObject.h"

class TabPatientList;
class TabFiltersContainer;
class TabPatientContainerNode;
class TabSeriesContainerNode;
class TabStudyContainerNode;

namespace QVN_dicom {

class TanDicomFileSet {
public:
    // LastError of SaveStatInfo, alone when "StatInfo.dat" was written with a
    // placeholder for an image that gave no record (OnImageWithoutRecord says
    // which), followed by the reason when the file was not written.
    static constexpr const char* kStatInfoError = "Error of saving StatInfo.dat.";

    // `errorFolder`: where refused and displaced files are moved and
    // "DicomkDirErrors.log" is written; empty for neither. A trailing "\" or
    // "/" is dropped.
    explicit TanDicomFileSet(const std::string& errorFolder = std::string());
    ~TanDicomFileSet();
    TanDicomFileSet(const TanDicomFileSet&) = delete;
    TanDicomFileSet& operator=(const TanDicomFileSet&) = delete;

    // Reads a DICOMDIR; its folder becomes the file-set folder.
    bool OpenDicomDir(const std::string& path);
    // Builds a new directory from every file under `folder` (the set's own
    // files apart). True when every file was added.
    bool BuildFromFolder(const std::string& folder);
    // Builds a new directory from names relative to the file-set folder
    // ("\" or "/" between components). True when every file was added.
    bool BuildFromFiles(const std::vector<std::string>& names);
    // Writes FFolder + "DICOMDIR" (through a temporary file: a failed write
    // keeps the old one). The replaced DICOMDIR is kept aside until
    // SaveStatInfo of the same build has written "StatInfo.dat".
    bool SaveDicomDir();
    // Writes FFolder + "StatInfo.dat": one record per IMAGE record in
    // directory order. The frames of all its records stay within
    // kFileSetFrameLimit: the images of the fewest frames are recorded
    // first, and an image that would pass the bound gets a placeholder, as an
    // image whose file gives no record does (OnImageWithoutRecord names the
    // bound). The new file replaces the old one only when every
    // record was written and the DICOMDIR of this build (or the one opened)
    // is on disk; when it cannot be written, the DICOMDIR saved by this build
    // gives way to the one it replaced, so both files stay as they were.
    bool SaveStatInfo();
    bool FillPatientList(TabPatientList& list);
    bool FillPatientListFiltered(TabPatientList& list, const TabFiltersContainer& filter);
    // Calls `each` with the file ID and the Referenced SOP Instance UID in
    // File of every image record of the open DICOMDIR, in record order.
    void ForEachImage(const std::function<void(const std::string& fileId, const std::string& instance)>& each) const;

    // Whether a base name is one of the set's own files ("DICOMDIR",
    // "StatInfo.dat", "Lumeda.dat", "DicomkDirErrors.log", any case), or a
    // temporary file of their saving (".DICOMDIR." or ".StatInfo.dat." first).
    static bool IsFileSetFile(const std::string& name);
    // The timestamp of an error-log line, "dd/mm/yyyy hh:nn:ss.zzz", local time.
    static std::string LogTimeText();

    const std::string& LastError() const { return FLastError; }
    const std::string& Folder() const { return FFolder; }
    const std::string& ErrorFolder() const { return FErrorFolder; }
    bool IsValid() const { return FValid; }
    TanDicomDirObject* DirObject() const { return FDirObject.get(); }

    // Called after each file a build added: (number of names, files added).
    std::function<void(int total, int added)> OnProgress;
    // Called after each file of a build: its name, the builder's text ("" when
    // added), and where the file was moved ("" when it stayed).
    std::function<void(const std::string& name, const std::string& result, const std::string& movedTo)> OnFileResult;
    // Called for each file left out because another file of the same SOP
    // instance won: the left-out file, the kept one (both as listed), and
    // where the left-out file was moved ("" when it stayed).
    std::function<void(const std::string& loser, const std::string& winner, const std::string& movedTo)> OnDisplaced;
    // Called for each file a build passes over because it is no regular file
    // (a folder link, a named pipe, a device): its name and why.
    std::function<void(const std::string& name, const std::string& reason)> OnSkipped;
    // Called while "StatInfo.dat" is written for each IMAGE record whose file
    // gives no image record (a placeholder stands in its place): its file ID
    // and why.
    std::function<void(const std::string& fileId, const std::string& reason)> OnImageWithoutRecord;
    // Called while a patient list is filled, for each image record it lists:
    // its file ID and its Referenced SOP Instance UID in File.
    std::function<void(const std::string& fileId, const std::string& instance)> OnImageListed;
    // Lines for the program's log: a directory read by item order because its
    // offsets could not be followed, files passed over.
    std::function<void(const std::string& line)> OnLog;

    // Why a file name cannot become a Referenced File ID ("" when it can).
    // `native`: the name is a path of this system ("/" between components,
    // so a "\" is part of a name); otherwise "\" separates components too.
    static std::string FileNameProblem(const std::string& name, bool native);

private:
    bool BuildFromList(const std::vector<std::string>& names, bool native);
    void Log(const std::string& line);
    // The DICOMDIR this build replaced goes back in place (or, when there was
    // none, the new one goes).
    void RestoreDicomDir();
    void DropDicomDirBackup();
    void WriteErrorLog(const std::string& text);
    // Moves a file of the set into the error folder under a free name; the
    // destination, or "" when it could not be moved.
    std::string MoveToErrorFolder(const std::string& name, bool native = false);
    void BuildPatientList(TabPatientList& list, const TabFiltersContainer* filter);
    static int ImageCountOf(const TanSeriesIE& series);
    static int OtherCountOf(const TanSeriesIE& series);
    void AddImageFiles(const TanSeriesIE& record, TabSeriesContainerNode& node, bool withRecords,
                       std::uint32_t& runningIndex) const;
    void AddOtherFiles(const TanSeriesIE& record, TabSeriesContainerNode& node, bool withNames) const;
    std::unique_ptr<TabSeriesContainerNode> MakeSeriesNode(const TanSeriesIE& record, TabStudyContainerNode& study,
                                                           std::uint8_t mode, std::uint32_t& runningIndex) const;
    // The native path of a file ID of the set.
    std::string PathOf(const std::string& fileId) const;

    std::unique_ptr<TanDicomDirObject> FDirObject;
    std::string FLastError;
    std::string FErrorFolder;
    std::string FFolder;
    bool FValid = false;
    // The DICOMDIR that belongs to the directory held is on disk: opened, or
    // saved since the last build.
    bool FDicomDirOnDisk = false;
    // SaveDicomDir of this build replaced or made a DICOMDIR that
    // "StatInfo.dat" has not yet been written for.
    bool FDicomDirPending = false;
    // A second name of the DICOMDIR that SaveDicomDir replaced; "" when there
    // was none.
    std::string FDicomDirBackup;
};

}  // namespace QVN_dicom
