#include "installer/model/setupbytes.h"

#include <limits>
#include <string>

#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/resources.h"
#include "resources/kyp/resource.h"

namespace kyp {

uint32_t SetupBytes::Offset() const {
  if (size() > std::numeric_limits<uint32_t>::max()) throw cCustomException(ResString(IDS_SETUP_DATA_TOO_BIG));
  return static_cast<uint32_t>(size());
}

uint32_t SetupBytes::Sz(std::string_view utf8, const TextField& field) {
  const std::string text = ToCp936(utf8, field);
  const uint32_t at = Offset();
  bytes(text);
  u8(0);
  return at;
}

uint32_t SetupBytes::BeginBlock(uint16_t id) {
  blockStart_ = size();
  u16(id);
  u16(0);
  u32(0);
  return Offset();
}

void SetupBytes::EndBlock() {
  const size_t body = blockStart_ + 8;
  if (size() - body > std::numeric_limits<uint32_t>::max()) throw cCustomException(ResString(IDS_BLOCK_OVER_4GB));
  putU32At(blockStart_ + 4, static_cast<uint32_t>(size() - body));
}

}  // namespace kyp
