// The one place that knows the class of each page of the new-project wizard. A page not built yet
// is a plain page: its dialog, its place in the skipping rules and its buttons.
#include "installer/app/newwizard/lookpages.h"
#include "installer/app/newwizard/setuppages.h"
#include "installer/app/newwizard/startpages.h"
#include "installer/app/newwizard/wizpage.h"
#include "installer/app/newwizard/wizsheet.h"

namespace kyp {

CWizPage* CreateWizPage(CWizSheet* sheet, int index) {
  switch (index) {
    case wizpage::kWelcome: return new CWizWelcomePage(sheet);
    case wizpage::kSourceDir: return new CWizSourceDirPage(sheet);
    case wizpage::kTitle: return new CWizTitlePage(sheet);
    case wizpage::kVersionName: return new CWizVersionNamePage(sheet);
    case wizpage::kWindow: return new CWizWindowPage(sheet);
    case wizpage::kBitmap: return new CWizBitmapPage(sheet);
    case wizpage::kTemplate: return new CWizTemplatePage(sheet);
    case wizpage::kInfo: return new CWizInfoPage(sheet);
    case wizpage::kLicence: return new CWizLicensePage(sheet);
    case wizpage::kInstallDir: return new CWizInstallDirPage(sheet);
    case wizpage::kIcons: return new CWizIconsPage(sheet);
    case wizpage::kEndOptions: return new CWizEndOptionsPage(sheet);
    case wizpage::kUninstall: return new CWizUninstallPage(sheet);
    case wizpage::kNextVersion: return new CWizNextVersionPage(sheet);
    case wizpage::kEnd: return new CWizEndPage(sheet);
    default: return new CWizPlainPage(sheet, index);
  }
}

}  // namespace kyp
