/*
 * Builds setup payload bytes addressed by 32-bit offsets. Offset refuses sizes past the u32 range,
 * WriteSz appends converted text with its zero byte and returns where it starts, and BeginBlock
 * and EndBlock frame an inner block whose length is patched in once its body is written.
 */
#include "installer/model/setupbytes.h"

#include <limits>
#include <string>

#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

uint32_t SetupBytes::Offset() const {
  if (Size() > std::numeric_limits<uint32_t>::max()) throw cCustomException(ResString(IDS_SETUP_DATA_TOO_BIG));
  return static_cast<uint32_t>(Size());
}

uint32_t SetupBytes::WriteSz(std::string_view utf8, const TextField& field) {
  const std::string text = ToCp936(utf8, field);
  const uint32_t at = Offset();
  WriteBytes(text);
  WriteU8(0);
  return at;
}

uint32_t SetupBytes::BeginBlock(uint16_t id) {
  blockStart_ = Size();
  WriteU16(id);
  WriteU16(0);
  WriteU32(0);
  return Offset();
}

void SetupBytes::EndBlock() {
  // EndBlock closes the most recently begun block. For example, a header at 100 with Size() 120
  // stores a body length of 12 at offset 104.
  const size_t body = blockStart_ + 8;
  if (Size() - body > std::numeric_limits<uint32_t>::max()) throw cCustomException(ResString(IDS_BLOCK_OVER_4GB));
  PutU32At(blockStart_ + 4, static_cast<uint32_t>(Size() - body));
}

}  // namespace kyp
