/*
 * Holds only the out-of-line destructor of the TOPIC record.
 */
#include "records/filesets/TanTopicIE.h"

namespace QVN_dicom {

TanTopicIE::~TanTopicIE() = default;

}  // namespace QVN_dicom
