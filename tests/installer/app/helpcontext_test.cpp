// Help of the dialogs and pages: the Help button and F1 open the page of 0x20000 | the template
// id, which the dialog base works out from the template; the page-options dialog names its tab's.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QUrl>

#include "dialogs_testutil.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/smalldlgs.h"
#include "platform/ui/dialogmanager.h"
#include "platform/ui/help.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

using dialogtest::App;

// The contexts the opener was asked for, as the 8 hex digits of the page name or fragment.
struct Opened {
  std::vector<QUrl> urls;
  ui::ScopedHelpOpener opener{[this](const QUrl& u) { urls.push_back(u); }};
  bool Only(const char* hex) const {
    return urls.size() == 1 && urls[0].toString().toUpper().contains(QString::fromLatin1(hex));
  }
};

void PressF1(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
}

TEST(HelpContext, HelpButtonAndF1OpenTheTemplatesPage) {
  App();
  CPrefsDlg prefs;
  CFileChangesDlg changes({}, {});
  const struct {
    ui::TemplateDialog* dlg;
    const char* hex;
  } cases[] = {{&prefs, "000201A5"}, {&changes, "000201B5"}};  // 421 and 437
  for (const auto& c : cases) {
    {
      Opened opened;
      c.dlg->Click(ID_HELP);
      EXPECT_TRUE(opened.Only(c.hex)) << c.hex;
    }
    {
      Opened opened;
      PressF1(c.dlg);
      EXPECT_TRUE(opened.Only(c.hex)) << c.hex;
    }
  }
}

TEST(HelpContext, F1OnAPageAndNothingForATemplateObject) {
  App();
  ui::TemplatePage page(Program::Kyp, IDD_PAGE_WINDOW);
  {
    Opened opened;
    PressF1(&page);
    EXPECT_TRUE(opened.Only("00020194"));  // 404
  }
  DialogTemplate tmpl;
  ASSERT_TRUE(LoadDialogTemplate(Program::Kyp, IDD_EDIT_TEXT, tmpl));
  ui::TemplateDialog made(tmpl);
  EXPECT_EQ(made.HelpContext(), 0u);
}

}  // namespace
}  // namespace kyp
