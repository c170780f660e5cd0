/*
 * Reads and writes integer preferences by index into parallel key and default-id tables. When no
 * value is stored, the default is the decimal text found in the program's string table.
 */
#include "common/profilesettings.h"

#include <cstdlib>

#include "platform/profile.h"

namespace kyp {

int CProfileSettings::GetInt(int index) const { return AppProfile().GetInt(section_, keys_[index], GetDefault(index)); }

void CProfileSettings::SetInt(int index, int value) const { AppProfile().WriteInt(section_, keys_[index], value); }

// A missing string gives an empty text, and atoi turns that, or any non-numeric text, into 0.
int CProfileSettings::GetDefault(int index) const { return std::atoi(GetDefaultText(index).c_str()); }

std::string CProfileSettings::GetDefaultText(int index) const {
  const std::string* text = ResourceRegistry::Instance().FindString(program_, defaults_[index]);
  return text ? *text : std::string();
}

}  // namespace kyp
