// Stand-ins for build steps whose writers have not landed yet. Each definition here goes in the
// same commit that lands the real one (a duplicate definition fails to link).
#include "installer/build/setupbuilder.h"

namespace kyp {

// uninstaller.cpp
void CSetupBuilder::WriteUninstaller() {}

}  // namespace kyp
