/*
 * Decides self-registration by extension first, then by the PE export table, and falls back to the
 * .dll/.ocx extension only when the file cannot be parsed as an image.
 */
#include "common/selfreg.h"

#include "platform/pe.h"
#include "platform/pe_exefile.h"
#include "platform/text.h"

namespace kyp {

bool IsSelfRegisterable(const std::string& path) {
  if (EndsWithNoCase(path, ".reg") || EndsWithNoCase(path, ".tlb")) return true;
  CMappedFile file;
  pe::PeImage image;
  if (file.Open(path) && image.Parse(file.view(), file.size())) return image.ExportsName("DllRegisterServer");
  return EndsWithNoCase(path, ".dll") || EndsWithNoCase(path, ".ocx");
}

}  // namespace kyp
