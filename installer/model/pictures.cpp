#include "installer/model/pictures.h"

#include "platform/exceptions.h"
#include "platform/host.h"

namespace kyp {

namespace {
int32_t GetS32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}
}  // namespace

bool IsUsableBitmapInfo(const uint8_t* info, size_t size) {
  if (size < 12) return false;
  return GetS32(info) == 40 && GetS32(info + 4) > 0 && GetS32(info + 8) > 0;
}

void CBkdBitmap::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteU32(kSchema);
    ar.SerializeRelativePath(path);
    ar.WriteS32(width);
    ar.WriteS32(height);
  } else {
    if (ar.ReadU32() != kSchema) {
      Host().MessageBox("Incorrect version", mb::OK);
      throw CUserException();
    }
    ar.SerializeRelativePath(path);
    width = ar.ReadS32();
    height = ar.ReadS32();
  }
}

}  // namespace kyp
