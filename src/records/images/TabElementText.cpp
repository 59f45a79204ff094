/*
 * Gives an element's value as text, from its raw bytes when the VR is UN.
 */
#include "records/images/TabElementText.h"

#include <string_view>

#include "dicom/elements/iDDE.h"
#include "records/patients/TabTextTrim.h"

bool IsUnknownElement(QVN_dicom::iDDE& e) { return e.VRText() == "UN"; }

std::string UnknownElementText(QVN_dicom::iDDE& e)
{
    const unsigned char* data = e.Data();
    // A null data pointer gives empty text, so no view is built over it.
    if (!data) return std::string();
    return std::string(TrimSpaces(std::string_view(reinterpret_cast<const char*>(data), e.ByteLength())));
}

std::string ElementText(QVN_dicom::iDDE& e) { return IsUnknownElement(e) ? UnknownElementText(e) : e.GetText(); }
