/*
 * Copies a finding member by member into a new object that the caller owns.
 */
#include "records/TsgLUMEDAInfo.h"

std::unique_ptr<TsgLUMEDAInfo> TsgLUMEDAInfo::Clone() const
{
    return std::make_unique<TsgLUMEDAInfo>(*this);
}
