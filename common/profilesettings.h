// A table of integer preferences in one profile section: each key's default is a decimal text
// in the program's string table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/resources.h"

namespace kyp {

class CProfileSettings {
 public:
  CProfileSettings(Program program, const char* section, const char* const* keys, const uint32_t* defaults)
      : program_(program), section_(section), keys_(keys), defaults_(defaults) {}

  // The stored value of key[index] in the running program's profile, or its default.
  int GetInt(int index) const;
  void SetInt(int index, int value) const;
  int GetDefault(int index) const;
  std::string GetDefaultText(int index) const;

  const char* Section() const { return section_; }
  const char* Key(int index) const { return keys_[index]; }

 private:
  Program program_;
  const char* section_;
  const char* const* keys_;
  const uint32_t* defaults_;
};

}  // namespace kyp
