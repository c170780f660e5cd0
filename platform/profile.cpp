/*
 * Keeps an INI-style preferences file in memory as ordered sections of key and value pairs. The
 * first call of any accessor runs Load once; each write or delete method then changes sections_
 * and calls Save at once, which rewrites the whole file. Section and key lookups are linear scans
 * that ignore case, and keys keep the spelling they were first stored with. AppProfile hands out
 * either the profile installed through SetAppProfile or a built-in default.
 */
#include "platform/profile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/exceptions.h"
#include "platform/staged.h"
#include "platform/text.h"
#include "platform/xdgdirs.h"

namespace kyp {

namespace {

// Strips spaces, tabs and carriage returns from both ends, so "  a=b \r" becomes "a=b"; a line
// made only of these characters gives an empty string.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Values are kept on one line: backslash, line feed and carriage return are escaped.
std::string EscapeValue(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

// Reverses EscapeValue: "\n" gives a line feed, "\r" gives a carriage return, and any other
// escaped character stands for itself, so "\\" gives one backslash. A lone backslash at the very
// end is kept as it is.
std::string UnescapeValue(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char n = v[++i];
      out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

Profile* g_profile = nullptr;

}  // namespace

Profile::Profile(std::string company, std::string application)
    : path_(XdgConfigHome() + "/" + company + "/" + application + ".ini") {}

Profile::Profile(std::string path) : path_(std::move(path)) {}

void Profile::Load() {
  // The flag is set before reading, so a missing or unreadable file leaves an empty store and is
  // never read again. Later changes then overwrite that file on Save.
  if (loaded_) return;
  loaded_ = true;
  sections_.clear();
  std::ifstream in(path_);
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // A repeated header, in any case, reuses the existing section, so its keys merge into the one
    // already read.
    if (line.front() == '[' && line.back() == ']') {
      current = Find(line.substr(1, line.size() - 2), true);
      continue;
    }
    const size_t eq = line.find('=');
    // Lines before the first header and lines without '=' are dropped.
    if (!current || eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    // Only the key is trimmed, so "k = v" stores " v" with its leading space.
    const std::string value = UnescapeValue(line.substr(eq + 1));
    bool replaced = false;
    for (auto& kv : current->values)
      if (EqualsNoCase(kv.first, key)) {
        kv.second = value;
        replaced = true;
      }
    // A key repeated in the file keeps its first position but takes the last value.
    if (!replaced) current->values.emplace_back(key, value);
  }
}

void Profile::Save() {
  std::error_code ec;
  // The error code keeps a failure here from throwing; SaveWholeFile then reports it.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  std::string text;
  for (const auto& s : sections_) {
    // Sections with no values are not written, so a section emptied by DeleteKey disappears from
    // the file.
    if (s.values.empty()) continue;
    text += '[' + s.name + "]\n";
    for (const auto& kv : s.values) text += kv.first + '=' + EscapeValue(kv.second) + '\n';
    text += '\n';
  }
  try {
    SaveWholeFile(path_, text);
  } catch (const CException&) {
    // Preferences are best effort, as registry writes are; the earlier file stays.
  }
}

// The pointer returned points into sections_, and it stays valid only until a new section is
// pushed.
Profile::Section* Profile::Find(const std::string& section, bool create) {
  for (auto& s : sections_)
    if (EqualsNoCase(s.name, section)) return &s;
  if (!create) return nullptr;
  sections_.push_back({section, {}});
  return &sections_.back();
}

std::string Profile::GetString(const std::string& section, const std::string& key, const std::string& def) {
  Load();
  if (Section* s = Find(section, false))
    for (const auto& kv : s->values)
      if (EqualsNoCase(kv.first, key)) return kv.second;
  return def;
}

bool Profile::Has(const std::string& section, const std::string& key) {
  Load();
  if (Section* s = Find(section, false))
    for (const auto& kv : s->values)
      if (EqualsNoCase(kv.first, key)) return true;
  return false;
}

int Profile::GetInt(const std::string& section, const std::string& key, int def) {
  // A key that is present but not numeric gives 0 from atoi, not the default.
  if (!Has(section, key)) return def;
  return std::atoi(GetString(section, key).c_str());
}

void Profile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  Load();
  Section* s = Find(section, true);
  bool found = false;
  // Every key that matches without regard to case is updated, and the stored spelling of the key
  // is kept.
  for (auto& kv : s->values)
    if (EqualsNoCase(kv.first, key)) {
      kv.second = value;
      found = true;
    }
  if (!found) s->values.emplace_back(key, value);
  Save();
}

void Profile::WriteInt(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void Profile::DeleteKey(const std::string& section, const std::string& key) {
  Load();
  // The file is saved only when the section exists.
  if (Section* s = Find(section, false)) {
    std::erase_if(s->values, [&](const auto& kv) { return EqualsNoCase(kv.first, key); });
    Save();
  }
}

void Profile::DeleteSection(const std::string& section) {
  Load();
  std::erase_if(sections_, [&](const Section& s) {
    // The backslash stops "TB" from removing "TBX", while "tb" and "TB\x" are removed.
    return EqualsNoCase(s.name, section) || StartsWithNoCase(s.name, section + "\\");
  });
  Save();
}

std::vector<std::string> Profile::Keys(const std::string& section) {
  Load();
  std::vector<std::string> keys;
  if (Section* s = Find(section, false))
    for (const auto& kv : s->values) keys.push_back(kv.first);
  return keys;
}

Profile& AppProfile() {
  // This default is constructed on the first call even when another profile is installed.
  static Profile kypProfile("Marbelund", "Kestrany Pro");
  return g_profile ? *g_profile : kypProfile;
}

// It returns the previous profile, which ScopedAppProfile needs to put it back.
Profile* SetAppProfile(Profile* profile) { return std::exchange(g_profile, profile); }

}  // namespace kyp
