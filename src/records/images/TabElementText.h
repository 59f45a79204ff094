#pragma once
// An element's value as text, as a record made from its file reads it: one
// rule for the whole read, the head read and the step-over of a head.

#include <string>

namespace QVN_dicom {
class iDDE;
}

// Whether the element's VR is UN (a text element whose VR its writer did
// not know): its bytes are the text.
bool IsUnknownElement(QVN_dicom::iDDE& e);
// The bytes of an element of VR UN as text, without surrounding spaces and
// NULs.
std::string UnknownElementText(QVN_dicom::iDDE& e);
// The whole value as text: of VR UN its bytes (UnknownElementText), else
// the value's own text (character strings trimmed, numbers written out).
std::string ElementText(QVN_dicom::iDDE& e);
