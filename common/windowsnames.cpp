#include "common/windowsnames.h"

#include "platform/resources.h"
#include "platform/text.h"
#include "resources/shared_ids.h"

namespace kyp {

std::string NameFindingLine(const NameFinding& finding) {
  if (finding.clashesWith.empty()) return ReplaceFirstPercentS(ResString(IDS_NAME_NOT_CP936), finding.name);
  return ReplacePercentS(ResString(IDS_NAMES_DIFFER_IN_CASE), {finding.name, finding.clashesWith});
}

std::vector<std::string> NameFindingLines(const std::vector<NameFinding>& findings) {
  std::vector<std::string> lines;
  lines.reserve(findings.size());
  for (const NameFinding& f : findings) lines.push_back(NameFindingLine(f));
  return lines;
}

bool NoteNameOutsideCp936(const std::string& name, std::vector<NameFinding>* findings) {
  if (IsCp936Representable(name)) return false;
  if (findings) findings->push_back({name, {}});
  return true;
}

bool WindowsNameCheck::Add(const std::string& name) {
  NoteNameOutsideCp936(name, &findings);
  const auto [at, fresh] = seen_.try_emplace(ToLowerText(name), name);
  if (!fresh) findings.push_back({name, at->second});
  return fresh;
}

std::vector<NameFinding> CheckWindowsNames(const std::vector<std::string>& names) {
  WindowsNameCheck check;
  for (const std::string& name : names) check.Add(name);
  return std::move(check.findings);
}

}  // namespace kyp
