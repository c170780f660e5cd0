/*
 * Lists the titles of template-folder files with a given extension, sorted by one fixed collation,
 * and builds the wizard-text language list and file dialog options. TemplateFileTitles feeds
 * TemplateLanguages, which LanguageChoices extends with the built-in name and sorts again. Both
 * dialog builders start from TextsDialog's shared settings and add their own.
 */
#include "common/ui/templtitles.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/fileutil.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"

namespace kyp {

std::vector<std::string> TemplateFileTitles(std::string_view extension) {
  std::vector<std::string> titles;
  std::error_code ec;
  // An error opening the folder or advancing stops the loop without throwing, so a missing
  // templates folder yields an empty list.
  for (std::filesystem::directory_iterator it(GetTemplatesDir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kindError;
    // A failed type check leaves is_directory false, so such an entry is judged by its extension
    // alone.
    if (it->is_directory(kindError) || !EqualsNoCase(hostpath::Extension(name), extension)) continue;
    // "a.txt" and "a.TXT" are one title; a file named just ".txt" has none.
    const std::string title = hostpath::StripExtension(name);
    // The first spelling met is kept, and the duplicate search is linear in the titles found so
    // far.
    if (!title.empty() && std::find(titles.begin(), titles.end(), title) == titles.end()) titles.push_back(title);
  }
  SortTitles(titles);
  return titles;
}

void SortTitles(std::vector<std::string>& titles) {
  QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // stable_sort keeps titles the case-insensitive collator ranks equal, such as "Abc" and "abc",
  // in their incoming order.
  std::stable_sort(titles.begin(), titles.end(), [&collator](const std::string& a, const std::string& b) {
    return collator.compare(ui::Q(a), ui::Q(b)) < 0;
  });
}

std::vector<std::string> TemplateLanguages(std::string_view builtin) {
  std::vector<std::string> titles;
  for (const std::string& title : TemplateFileTitles(".txt"))
    if (!EqualsNoCase(title, builtin)) titles.push_back(title);
  return titles;
}

std::vector<std::string> LanguageChoices(std::string_view builtin) {
  std::vector<std::string> titles = TemplateLanguages(builtin);
  titles.emplace_back(builtin);
  SortTitles(titles);
  return titles;
}

namespace {
ui::FileDialogOptions TextsDialog(uint32_t titleId, uint32_t filterId) {
  ui::FileDialogOptions o;
  o.title = ResString(titleId);
  o.filter = ResString(filterId);
  o.defaultExtension = "txt";
  o.initialFolder = GetTemplatesDir();
  return o;
}
}  // namespace

ui::FileDialogOptions ExportTextsDialog(uint32_t titleId, uint32_t filterId, uint32_t untitledId) {
  ui::FileDialogOptions o = TextsDialog(titleId, filterId);
  o.initialName = ResString(untitledId);
  o.promptOverwrite = true;
  return o;
}

ui::FileDialogOptions ImportTextsDialog(uint32_t titleId, uint32_t filterId) {
  ui::FileDialogOptions o = TextsDialog(titleId, filterId);
  o.mustExist = true;
  return o;
}

}  // namespace kyp
