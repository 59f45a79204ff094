// The data-set factory over one element factory class F. The five instances
// (implicit VR little endian, explicit VR little and big endian, lossless,
// lossy) are made in TanIODFactoryTemplate.cpp; other code reaches them
// through TanIODFactory.
#pragma once

#include <cstdint>
#include <string>

#include "dicom/encoding/TanDDEFactoryBasis.h"
#include "dicom/encoding/iIODFactory.h"

namespace QVN_dicom {

template <class F>
class TanIODFactoryTemplate : public iIODFactory {
 public:
  // `type` is the code stamped on new data sets.
  explicit TanIODFactoryTemplate(std::uint8_t type = 0);
  ~TanIODFactoryTemplate() override;
  TanIODFactoryTemplate(const TanIODFactoryTemplate&) = delete;
  TanIODFactoryTemplate& operator=(const TanIODFactoryTemplate&) = delete;

  TanIOD* NewIOD() override;
  bool Merge(TanIOD& target, int count, TanIOD* const* sources) override;
  bool ConvertIOD(TanIOD& target, TanIOD& source, bool dropUnknown) override;
  bool ImportIOD(TanIOD& target, TanIOD& source, bool dropUnknown) override {
    return ConvertIOD(target, source, dropUnknown);
  }
  bool ReadIOD(TanIOD& set, const unsigned char* buffer, std::uint32_t& length, bool skip) override;
  bool ReadIODUpTo(TanIOD& set, const unsigned char* buffer, std::uint32_t& length, std::uint16_t group,
                   std::uint16_t element, bool skip) override;
  const char* GetLastError() const override { return FLastError.c_str(); }

  std::string FLastError;
  TanDDESet* FTarget = nullptr;  // the data set being built, during an operation
  TanDDESet* FSource = nullptr;  // the data set being converted, during Merge and ConvertIOD
  F FFactory;
  std::uint8_t FType = 0;

 private:
  bool Parse(TanIOD& set, const unsigned char* buffer, std::uint32_t& length, bool upTo, std::uint32_t stop,
             bool skip);
  bool RunsPastEnd(const unsigned char* position, const unsigned char* end) const;

  static void OnReplace(void* context, iDDE* element);
  static iDDE* OnFind(void* context, std::uint32_t tag, iDDE*& out, bool target);
  static void OnRemove(void* context, std::uint32_t tag);
  static void OnImageInfo(void* context, std::int32_t& columns, std::int32_t& rows, std::int32_t& bitsStored,
                          std::int32_t& bitsAllocated, std::string& photometric, std::int32_t& planar,
                          std::int32_t& frames);
  static void OnIconImageInfo(void* context, std::int32_t& columns, std::int32_t& rows, std::int32_t& bitsStored,
                              std::int32_t& bitsAllocated, std::int32_t& samplesPerPixel);
};

}  // namespace QVN_dicom
