// The owning handle through which other code obtains the element factory of a
// transfer-syntax type code.
#pragma once

#include <cstdint>
#include <memory>

#include "dicom/encoding/iDDEFactory.h"

namespace QVN_dicom {

class TanDDEFactory {
 public:
  // Codes 1 to 8 make their factory; any other code holds none.
  explicit TanDDEFactory(std::uint8_t code);
  ~TanDDEFactory();
  TanDDEFactory(const TanDDEFactory&) = delete;
  TanDDEFactory& operator=(const TanDDEFactory&) = delete;

  iDDEFactory* Get() const { return FFactory.get(); }

  // A new factory for a code (null for 0 and 9 to 255), owned by the caller.
  static std::unique_ptr<iDDEFactory> Make(std::uint8_t code);

 private:
  std::unique_ptr<iDDEFactory> FFactory;
};

}  // namespace QVN_dicom
