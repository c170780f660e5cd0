/*
 * Keeps the runner preference, one text under "General"/"runner" of the application profile, in
 * step with the launcher. StoreRunner writes the text and then hands it on, and ApplyStoredRunner
 * hands on what is stored. BrowseRunner only picks a path, leaving storing to the caller.
 */
#include "common/ui/runnerpref.h"

#include "platform/launcher.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/desktop.h"
#include "platform/ui/prompts.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

namespace {
constexpr const char* kSection = "General";
constexpr const char* kKey = "runner";
}  // namespace

std::string StoredRunner() { return AppProfile().GetString(kSection, kKey); }

void StoreRunner(const std::string& runner) {
  AppProfile().WriteString(kSection, kKey, runner);
  Launcher::Instance().SetRunner(runner);
}

void ApplyStoredRunner() {
  Launcher::Instance().SetRunner(StoredRunner());
  WatchRunners();
}

bool BrowseRunner(QWidget* parent, std::string& runner) {
  FileDialogOptions o;
  o.title = ResString(IDS_CHOOSE_RUNNER_TITLE);
  o.filter = ResString(IDS_RUNNER_FILTER);
  o.mustExist = true;
  std::string current = runner;
  // A bare command such as "wine --x" has no '/', so its first word, "wine", is looked up on the
  // PATH.
  if (!current.empty() && current.find('/') == std::string::npos)
    current = FindOnPath(current.substr(0, current.find(' ')));
  // An empty runner, or a lookup that found nothing, starts at /usr/bin.
  o.initialFolder = current.empty() ? "/usr/bin" : hostpath::Folder(current);
  std::string chosen;
  // On cancel `runner` keeps its old value.
  if (!Prompts().OpenFile(parent, o, chosen)) return false;
  runner = chosen;
  return true;
}

}  // namespace kyp::ui
