#pragma once
// The gate of a folder or CD source: the file set's DICOMDIR for queries,
// files under the folder for reads.
//
// A query keeps the instance each image record it lists names for its file
// and hands the list the token of what it kept; reads that name it are
// served only from files that hold their instances (TsgBasisLocalGate).

#include <string>

#include "sources/clients/TsgBasisLocalGate.h"

class TsgLocalGate : public TsgBasisLocalGate {
public:
    // The folder (with a trailing "/") becomes the root; its "DICOMDIR" the
    // directory queried. Always "".
    std::string Open(const std::string& folder);

    // The patient list of the DICOMDIR through the filters (dates as
    // "dd/mm/yyyy"; a date that does not read as one is no bound, logged),
    // with per-image records and non-image files, dates and times in
    // display form. The DICOMDIR is found as the folder's other files are
    // (FindDicomDir). When it does not open, or the folder cannot be read,
    // the list is empty and names it in FUnopenedDicomDir. The list's
    // FInstancesToken is the token of the instances its reads expect.
    void Query(std::uint32_t requestId, Filters filters) override;
    void ReadFile(std::uint32_t requestId, const std::string& path) override { ReadFile(requestId, path, {}); }
    void ReadFileRange(std::uint32_t requestId, const std::string& path, std::uint64_t offset,
                       std::uint64_t size) override
    {
        ReadFileRange(requestId, path, offset, size, {});
    }
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path) override
    {
        ReadHeaderInfo(requestId, path, {});
    }
    // The same reads for the list of token `list` (none, when empty).
    void ReadFile(std::uint32_t requestId, const std::string& path, const std::string& list);
    // Flag byte 0 with every range, but for the first range read of a file
    // found rewritten in the other byte order since an earlier read
    // (TabSourceDicomFileManagerBasis::kByteOrderChanged), or found written
    // again in any other way (kFileChanged). `another`: the reader found the
    // file to hold another image than its record's (ReadRangeOfAnother).
    void ReadFileRange(std::uint32_t requestId, const std::string& path, std::uint64_t offset, std::uint64_t size,
                       const std::string& list, bool another = false);
    // The rows of the file's header, read from at most its first 102400
    // bytes; empty rows when it cannot be read.
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, const std::string& list);

    // The root followed by "DICOMDIR".
    const std::string& DicomDirPath() const { return FDicomDirPath; }
    // The folder's DICOMDIR as it is now: the exact name when that is
    // there, else the entry of the root whose name matches it in any case
    // (a disc whose names are shown in lower case), else DicomDirPath().
    std::string FindDicomDir() const;

    // Rewrites a filter date "dd/mm/yyyy" as "yyyymmdd"; empty stays empty,
    // and a text that is no date becomes empty (logged).
    static std::string FilterDate(const std::string& text);

protected:
    // Every image record of the folder's DICOMDIR as it is now, and its
    // status.
    bool RecordsAtRoot(Instances& records) const override;
    platform::FileStamp RecordsStamp() const override;

private:
    std::string FDicomDirPath;
};
