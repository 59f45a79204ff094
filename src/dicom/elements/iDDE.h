// The interfaces of one data element: header parts (group, element, VR, length,
// tag), the header, and the whole element with its typed value access.
#pragma once

#include <cstdint>
#include <string>

#include "dicom/elements/TanValueInterface.h"

namespace QVN_dicom {

class iGroup {
 public:
  virtual std::uint16_t Group() const = 0;
  virtual std::string GroupText() const = 0;
};

class iElement {
 public:
  virtual std::uint16_t Element() const = 0;
  virtual std::string ElementText() const = 0;
};

class iVR {
 public:
  virtual std::uint16_t VR() const = 0;
  virtual std::string VRText() const = 0;
};

class iVL {
 public:
  virtual std::uint32_t Length() const = 0;
  virtual std::string LengthText() const = 0;
};

class iTag : public iGroup, public iElement {
 public:
  virtual std::uint32_t Tag() const = 0;
  virtual std::string TagText() const = 0;

  iGroup* FGroupPart = nullptr;
  iElement* FElementPart = nullptr;
};

class iHeader : public iTag, public iVR, public iVL {
 public:
  virtual ~iHeader() = default;
  virtual bool IsHeaderValid() const = 0;
  virtual std::uint32_t HeaderSize() const = 0;
  std::uint32_t Length() const override = 0;
  std::string LengthText() const override = 0;

  iTag* FTagPart = nullptr;
  iVR* FVRPart = nullptr;
  iVL* FVLPart = nullptr;
};

class iDDE;

// The parent event: set by the list that holds the element.
struct TanNotifyParentEvent {
  void (*FFunction)(void* list, iDDE* sender) = nullptr;
  void* FList = nullptr;
  explicit operator bool() const { return FFunction != nullptr; }
};

class iDDE : public iHeader, public TanValueInterface {
 public:
  ~iDDE() override = default;
  virtual bool IsValid() const = 0;
  // Encoded size: header plus the value's byte length.
  virtual std::uint32_t TotalSize() const = 0;
  // Dictionary name, "RETIRED - " in front for retired entries.
  virtual std::string Name() const = 0;
  // Encodes header and value; the caller provides TotalSize() bytes.
  virtual iDDE* Write(unsigned char* buffer) const = 0;

  iHeader* FHeaderPart = nullptr;
  TanValueInterface* FValueInterface = nullptr;
  TanNotifyParentEvent FNotifyParent;
  // Size this element had when its list last counted it (kept by the list).
  std::uint32_t FSizeInParent = 0;
  // Offset of the value's first byte in the file (or buffer) it was read from;
  // 0 for an element not read from bytes (a value never starts at byte 0).
  std::uint32_t FValueOffset = 0;

 protected:
  iDDE() = default;
  iDDE(const iDDE&) = delete;
  iDDE& operator=(const iDDE&) = delete;
};

// Header texts of an element's parts.
inline std::string TagToText(const iTag& tag) { return tag.TagText(); }
inline std::string VRToText(const iVR& vr) { return vr.VRText(); }
inline std::string VLToText(const iVL& vl) { return vl.LengthText(); }

}  // namespace QVN_dicom
