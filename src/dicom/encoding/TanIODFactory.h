// The owning handle through which a data-set factory is obtained for a
// transfer-syntax type code.
#pragma once

#include <cstdint>
#include <memory>

#include "dicom/encoding/iIODFactory.h"

namespace QVN_dicom {

class TanIODFactory {
 public:
  // Codes 1 to 8 make their data-set factory (code 4 the lossless one, which
  // stamps code 0 on new data sets); any other code holds none.
  explicit TanIODFactory(std::uint8_t code);
  ~TanIODFactory();
  TanIODFactory(const TanIODFactory&) = delete;
  TanIODFactory& operator=(const TanIODFactory&) = delete;

  iIODFactory* Get() const { return FFactory.get(); }

  // A new data-set factory for a code (null for 0 and 9 to 255), owned by the caller.
  static std::unique_ptr<iIODFactory> Make(std::uint8_t code);

 private:
  std::unique_ptr<iIODFactory> FFactory;
};

}  // namespace QVN_dicom
