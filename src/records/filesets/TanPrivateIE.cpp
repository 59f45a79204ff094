/*
 * Defines construction and destruction of two record types; TanResultIE empties its PRIVATE set
 * before its INTERPRETATION set.
 */
#include "records/filesets/TanPrivateIE.h"

namespace QVN_dicom {

TanPrivateIE::TanPrivateIE(iDDE* item) : TanDirectoryRecord(item) {}
TanPrivateIE::~TanPrivateIE() = default;

TanResultIE::TanResultIE(iDDE* item) : TanDirectoryRecord(item) {}
TanResultIE::~TanResultIE()
{
    FPrivate.Clear();
    FInterpretation.Clear();
}

}  // namespace QVN_dicom
