// Whether a file can register itself (a registry script, a type library, or a module that
// exports DllRegisterServer).
#pragma once

#include <string>

namespace kyp {

// ".reg" and ".tlb" files: yes. A file the PE reader accepts as an image: whether it exports
// "DllRegisterServer". Any other file: yes exactly when its extension is ".dll" or ".ocx".
// The file is read by its full path; nothing raises.
bool IsSelfRegisterable(const std::string& path);

}  // namespace kyp
