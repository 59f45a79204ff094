/*
 * Supplies the two header parts of a DICOMDIR: a file meta group made anew on each save, and the
 * file-set ID element, which is taken from a read file or created. On reading, the meta part
 * checks just the SOP class. Both PrepareToWrite methods add to the caller's file object and throw
 * std::bad_alloc when an element cannot be made or added.
 */
#include "records/filesets/TanFileMetaInfo.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <new>

#include "dicom/elements/TanDDESet.h"
#include "dicom/encoding/iDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "platform/TextFormat.h"
#include "records/filesets/TanDirectoryRecord.h"

namespace QVN_dicom {

namespace {

constexpr const char* kDirectoryClass = "1.2.840.10008.1.3.10";
constexpr const char* kRootUID = "1.2.376.99999.1.1.20041017";

}  // namespace

TanFileMetaInfo::TanFileMetaInfo(const TanDicomFileObject& file)
{
    const iDDE* e = file.FMeta.Find(0x00020002);
    FIsDicomDir = e && platform::TrimView(e->GetText()) == kDirectoryClass;
}

std::string TanFileMetaInfo::NewInstanceUID()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    // ".yyyymmdd.1hhnnsszzz": the "1" keeps the time component from starting
    // with a zero.
    char text[64];
    // 7 March 2024, 09:05:03.042 gives ".20240307.1090503042"; with the 26 characters of the root
    // that is 46, within the 64 a UID may have.
    std::snprintf(text, sizeof text, ".%04d%02d%02d.1%02d%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    return std::string(kRootUID) + text;
}

void TanFileMetaInfo::PrepareToWrite(TanDicomFileObject& file) const
{
    iDDEFactory& f = DirectoryFactory();
    static const unsigned char kVersion[2] = {0x00, 0x01};
    const std::string uid = NewInstanceUID();
    iDDE* made[] = {
        f.NewElement(0x0002, 0x0001, {TanBytes{2, kVersion}}),
        f.NewElement(0x0002, 0x0002, {kDirectoryClass}),
        f.NewElement(0x0002, 0x0003, {uid}),
        f.NewElement(0x0002, 0x0010, {"1.2.840.10008.1.2.1"}),
        f.NewElement(0x0002, 0x0012, {kRootUID}),
        f.NewElement(0x0002, 0x0013, {"QVN_V3"}),
    };
    bool ok = true;
    for (iDDE* e : made) {
        if (ok && e && file.FMeta.Append(e)) continue;
        delete e;
        ok = false;
    }
    // The group length counts the bytes of the other elements, so it is made after them;
    // InsertSorted then puts it in front.
    iDDE* length = ok ? f.NewElement(0x0002, 0x0000, {static_cast<unsigned long>(file.FMeta.ByteLength())}) : nullptr;
    if (!length || !file.FMeta.InsertSorted(length)) {
        delete length;
        throw std::bad_alloc();
    }
    // The same 2 that DirectoryFactory builds its factory with, so label and elements agree.
    file.FData.SetType(2);
    file.FType = 2;
}

TanFileSetIdentification::TanFileSetIdentification()
    : FElement(DirectoryFactory().NewElement(0x0004, 0x1130, {"DFS_FSU_QVN"}))
{
    if (!FElement) throw std::bad_alloc();
}

TanFileSetIdentification::TanFileSetIdentification(TanDicomFileObject& file)
{
    const int at = file.FData.IndexOf(0x00041130);
    // Without the element FElement stays null and PrepareToWrite adds nothing.
    if (at >= 0) file.FData.Extract(at, FElement);
}

TanFileSetIdentification::~TanFileSetIdentification() { delete FElement; }

void TanFileSetIdentification::PrepareToWrite(TanDicomFileObject& file) const
{
    if (FElement && !file.FData.Append(FElement)) throw std::bad_alloc();
}

}  // namespace QVN_dicom
