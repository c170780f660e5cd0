// The preferences store: sections of named values in an INI file under the XDG config folder,
// read on first use and written back at once on every change (atomically).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/scoped.h"

namespace kyp {

class Profile {
 public:
  // The store of one program: $XDG_CONFIG_HOME (or ~/.config) / company / application ".ini".
  Profile(std::string company, std::string application);
  // A store at an explicit path (tests).
  explicit Profile(std::string path);

  const std::string& Path() const { return path_; }

  int GetInt(const std::string& section, const std::string& key, int defaultValue);
  void WriteInt(const std::string& section, const std::string& key, int value);
  std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue = {});
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Whether the value exists.
  bool Has(const std::string& section, const std::string& key);
  void DeleteKey(const std::string& section, const std::string& key);
  // Removes a section and every section below it ("TBSettings" also removes "TBSettings\...").
  void DeleteSection(const std::string& section);
  std::vector<std::string> Keys(const std::string& section);

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
  };
  void Load();
  void Save();
  Section* Find(const std::string& section, bool create);

  std::string path_;
  bool loaded_ = false;
  std::vector<Section> sections_;
};

// The store of the running program (set at start-up; defaults to kyp's).
Profile& AppProfile();
// Installs the store (null restores kyp's default); returns the previous one.
Profile* SetAppProfile(Profile* profile);
using ScopedAppProfile = ScopedSeam<&SetAppProfile>;

}  // namespace kyp
