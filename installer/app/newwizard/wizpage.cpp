#include "installer/app/newwizard/wizpage.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/fileutil.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"

#include "installer/model/project.h"
#include "resources/kyp/resource.h"

namespace kyp {

CWizPage::CWizPage(CWizSheet* owner, uint32_t idd)
    : ui::CWizardPage(Program::Kyp, idd, owner, {IDC_NEWWIZ_HEADER, IDB_NEWWIZ_HEADER}), owner_(owner) {}

std::vector<std::string> TemplateFileTitles(std::string_view extension) {
  std::vector<std::string> titles;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(GetTemplatesDir(), ec)) {
    const std::string name = e.path().filename().string();
    std::error_code kindError;
    if (e.is_directory(kindError) || !EqualsNoCase(hostpath::Extension(name), extension)) continue;
    titles.push_back(hostpath::StripExtension(name));
  }
  SortTitles(titles);
  return titles;
}

void SortTitles(std::vector<std::string>& titles) {
  QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(titles.begin(), titles.end(), [&collator](const std::string& a, const std::string& b) {
    return collator.compare(ui::Q(a), ui::Q(b)) < 0;
  });
}

CWizPlainPage::CWizPlainPage(CWizSheet* owner, int index)
    : CWizPage(owner, wizpage::kDialogs[index]), index_(index) {}

bool CWizPlainPage::IsPageShown() const { return WizPageShownFor(index_, *Project()); }

bool CWizPlainPage::OnSetActive() {
  if (index_ == wizpage::kWelcome)
    SetWizardButtons(wizbtn::kNext);
  else if (index_ == wizpage::kEnd)
    SetWizardButtons(wizbtn::kBack | wizbtn::kFinish);
  else
    SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return true;
}

bool CWizPlainPage::OnWizardFinish() {
  if (index_ == wizpage::kEnd) Project()->currentVersion = 0;
  return true;
}

}  // namespace kyp
