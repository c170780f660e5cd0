// Fennick's file options sheet under the Files page and the excluded-zone dialog: what the pages
// offer for each kind of selection, the zone commands, the dialog's validation and check report,
// and a whole path from the sheet to a patch the independent reader applies.
#include "patch/app/fileopts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "fennick_testutil.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/dropdowngrid.h"
#include "patch/app/filespage.h"
#include "patch/app/mainframe.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "patch/app/zonedlg.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "resources/fennick/resource.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

namespace fs = std::filesystem;

// Prompts that also keep the items of each popup menu.
class RecordingPrompts : public ui::ScriptedPrompts {
 public:
  std::vector<std::vector<ui::PopupItem>> menus;
  int PopupMenu(QWidget* parent, const std::vector<ui::PopupItem>& items, QPoint globalPos) override {
    menus.push_back(items);
    return ui::ScriptedPrompts::PopupMenu(parent, items, globalPos);
  }
};

bool Enabled(const std::vector<ui::PopupItem>& items, int command) {
  for (const ui::PopupItem& item : items)
    if (item.command == command) return item.enabled;
  ADD_FAILURE() << command;
  return false;
}

// The zone dialog as a person fills it: the start kind, the two texts, then OK.
struct ZoneAnswer {
  int kind;
  std::string start, size;
  bool copy = true;
};

class FileOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    RegisterDropDownGridClass();
    root = dir.str();
    test::MakeVersions(root);
    test::SaveSettings(test::MakeSettings(root, root + "out.exe"), root + "s.fns");
  }
  void Open() {
    app = std::make_unique<CFennickApp>(&profile.Get());
    ASSERT_TRUE(app->InitInstance({root + "s.fns"}));
    app->Frame()->resize(900, 620);
    app->Frame()->show();
    QApplication::processEvents();
    page = static_cast<CFilesPage*>(app->View()->Sheet()->Page(IDD_FILES_PAGE));
    sheet = page->OptionSheet();
    ASSERT_NE(sheet, nullptr);
    data = app->Doc()->Data();
  }
  void TearDown() override {
    if (app) {
      app->Doc()->SetModifiedFlag(false);
      app->ExitInstance(0);
    }
  }
  QTreeWidgetItem* Row(const QString& name) {
    QTreeWidget* list = page->FileList();
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      if (list->topLevelItem(r)->text(0) == name) return list->topLevelItem(r);
    ADD_FAILURE() << name.toStdString();
    return list->topLevelItem(0);
  }
  void Select(std::initializer_list<const char*> names) {
    page->FileList()->clearSelection();
    for (const char* n : names) Row(n)->setSelected(true);
  }
  CFileItem& Entry(const char* name) { return *data->files.FindByName(name); }
  // Runs the next zone dialogs with these answers (the dialog is Cancelled when OK is off).
  ScopedModalRunner AnswerZones(std::vector<ZoneAnswer>* answers) {
    return ScopedModalRunner([answers](QDialog& d) {
      auto& dlg = dynamic_cast<CExcludedZoneDlg&>(d);
      dlg.Initialize();
      if (answers->empty()) return int(QDialog::Rejected);
      const ZoneAnswer a = answers->front();
      answers->erase(answers->begin());
      dlg.Click(a.kind == 1 ? IDC_ZONE_BY_PATTERN : IDC_ZONE_BY_OFFSET);
      dlg.Controls().SetText(IDC_ZONE_START, a.start);
      dlg.Controls().SetText(IDC_ZONE_SIZE, a.size);
      if ((dlg.Controls().GetCheck(IDC_ZONE_COPY) == 1) != a.copy) dlg.Click(IDC_ZONE_COPY);
      dlg.Click(IDOK);
      return dlg.result();
    });
  }

  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  std::string root;
  test::ScratchProfile profile;
  RecordingPrompts prompts;
  ui::ScopedPrompts scopedPrompts{&prompts};
  std::unique_ptr<CFennickApp> app;
  CFilesPage* page = nullptr;
  COptSheet* sheet = nullptr;
  CPatchData* data = nullptr;
};

TEST_F(FileOptions, GeneralPageFollowsTheSelection) {
  Open();
  CFileOptUsual* usual = sheet->UsualPage();
  ui::ControlMap& c = usual->Controls();
  auto combo = [&](int id) { return c.ItemAs<QComboBox>(id); };
  ASSERT_EQ(sheet->currentWidget(), usual);
  EXPECT_EQ(combo(IDC_PFILE_UNKNOWN)->count(), 4);
  EXPECT_EQ(combo(IDC_PFILE_UNKNOWN)->itemText(2), QString::fromUtf8("询问原始文件"));

  // Per kind of selection: which lists are offered, and what they show (-1: nothing).
  const struct {
    std::initializer_list<const char*> rows;
    bool missing, unknown, installed;
    int missingValue, unknownValue, installedValue;
  } cases[] = {
      {{"a.txt"}, true, true, false, 0, 0, 0},    {{"sub\\c.txt"}, false, false, false, 1, -1, 0},
      {{"b.txt"}, false, false, true, -1, -1, 1}, {{"a.txt", "b.txt"}, false, false, false, -1, -1, -1},
      {{}, false, false, false, -1, -1, -1},
  };
  for (const auto& k : cases) {
    Select(k.rows);
    const std::string what = std::to_string(k.rows.size()) + (k.rows.size() ? std::string(" ") + *k.rows.begin() : "");
    EXPECT_EQ(combo(IDC_PFILE_MISSING)->isEnabled(), k.missing) << what;
    EXPECT_EQ(combo(IDC_PFILE_UNKNOWN)->isEnabled(), k.unknown) << what;
    EXPECT_EQ(combo(IDC_PFILE_INSTALLED)->isEnabled(), k.installed) << what;
    EXPECT_EQ(combo(IDC_PFILE_MISSING)->currentIndex(), k.missingValue) << what;
    EXPECT_EQ(combo(IDC_PFILE_UNKNOWN)->currentIndex(), k.unknownValue) << what;
    EXPECT_EQ(combo(IDC_PFILE_INSTALLED)->currentIndex(), k.installedValue) << what;
    EXPECT_FALSE(c.Item(IDC_PFILE_SUBDIR)->isEnabled()) << what;
  }
  EXPECT_FALSE(app->Doc()->IsModified());

  // "询问原始文件" on two common files opens the subfolder; what is typed goes to both.
  Select({"a.txt", "same.txt"});
  combo(IDC_PFILE_UNKNOWN)->setCurrentIndex(2);
  emit combo(IDC_PFILE_UNKNOWN)->activated(2);
  EXPECT_EQ(Entry("a.txt").GetOption<fileopt::IfUnknown>(), fileopt::IfUnknown::kAskOriginals);
  EXPECT_EQ(Entry("same.txt").GetOption<fileopt::IfUnknown>(), fileopt::IfUnknown::kAskOriginals);
  EXPECT_EQ(Row("a.txt")->text(1).toStdString(), Entry("a.txt").GetOptionCode());
  EXPECT_TRUE(c.Item(IDC_PFILE_SUBDIR)->isEnabled());
  EXPECT_TRUE(app->Doc()->IsModified());
  QTest::keyClicks(c.Item(IDC_PFILE_SUBDIR), "disk1");
  EXPECT_EQ(Entry("a.txt").mediaSubdir, "disk1");
  EXPECT_EQ(Entry("same.txt").mediaSubdir, "disk1");
  // The common subfolder shows again; a file with another one empties the field.
  Select({"a.txt"});
  EXPECT_EQ(c.GetText(IDC_PFILE_SUBDIR), "disk1");
  Entry("same.txt").mediaSubdir = "disk2";
  Select({"a.txt", "same.txt"});
  EXPECT_EQ(c.GetText(IDC_PFILE_SUBDIR), "");
  EXPECT_TRUE(c.Item(IDC_PFILE_SUBDIR)->isEnabled());

  // "删除" for a removed file, and a list choice that does not apply writes nothing.
  app->Doc()->SetModifiedFlag(false);
  Select({"b.txt"});
  combo(IDC_PFILE_INSTALLED)->setCurrentIndex(0);
  emit combo(IDC_PFILE_INSTALLED)->activated(0);
  EXPECT_EQ(Entry("b.txt").GetOption<fileopt::IfRemoved>(), fileopt::IfRemoved::kKeep);
  EXPECT_EQ(Entry("b.txt").GetOption<fileopt::IfMissing>(), fileopt::IfMissing::kIgnore);
  EXPECT_EQ(Entry("b.txt").GetOption<fileopt::IfUnknown>(), fileopt::IfUnknown::kFatal);
  EXPECT_TRUE(app->Doc()->IsModified());

  // The context menu's choice shows on the page at once.
  Select({"a.txt"});
  prompts.popupCommands.push_back(ID_FILES_MISSING_FATAL);
  emit page->FileList()->customContextMenuRequested(QPoint(5, 5));
  EXPECT_EQ(combo(IDC_PFILE_MISSING)->currentIndex(), 2);
  test::SaveScreen(*app->Frame(), "fileopts-general");
}

TEST_F(FileOptions, AdvancedPageLookInBoxesAndZones) {
  Open();
  CFileOptAdv* adv = sheet->AdvancedPage();
  sheet->setCurrentWidget(adv);
  ui::ControlMap& c = adv->Controls();
  QTreeWidget* zones = adv->ZoneList();
  ASSERT_NE(zones, nullptr);
  EXPECT_EQ(zones->headerItem()->text(0), QString::fromUtf8("从"));
  EXPECT_EQ(zones->headerItem()->text(1), QString::fromUtf8("字体大小"));

  // Added or removed files: no zones. Two common files: the list is offered and empty.
  for (const char* name : {"sub\\c.txt", "b.txt"}) {
    Select({name});
    EXPECT_FALSE(zones->isEnabled()) << name;
    EXPECT_FALSE(c.Item(IDC_PFILE_ZONE_ADD)->isEnabled()) << name;
    EXPECT_FALSE(c.Item(IDC_PFILE_ZONE_REMOVE)->isEnabled()) << name;
  }
  Select({});
  EXPECT_FALSE(c.Item(IDC_PFILE_IN_WINDOWS)->isEnabled());
  EXPECT_EQ(c.GetCheck(IDC_PFILE_IN_WINDOWS), 0);

  // Files that look in different places: both boxes undecided; one click sets all of them.
  Entry("same.txt").SetOption(fileopt::LookIn::kSystemDir);
  Select({"a.txt", "same.txt"});
  EXPECT_TRUE(zones->isEnabled());
  EXPECT_EQ(zones->topLevelItemCount(), 0);
  EXPECT_TRUE(c.Item(IDC_PFILE_ZONE_ADD)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_PFILE_ZONE_REMOVE)->isEnabled());
  EXPECT_EQ(c.GetCheck(IDC_PFILE_IN_WINDOWS), 2);
  EXPECT_EQ(c.GetCheck(IDC_PFILE_IN_SYSTEM), 2);
  adv->Click(IDC_PFILE_IN_WINDOWS);
  EXPECT_EQ(c.GetCheck(IDC_PFILE_IN_WINDOWS), 1);
  EXPECT_EQ(c.GetCheck(IDC_PFILE_IN_SYSTEM), 0);
  EXPECT_EQ(Entry("a.txt").GetOption<fileopt::LookIn>(), fileopt::LookIn::kWindowsDir);
  EXPECT_EQ(Entry("same.txt").GetOption<fileopt::LookIn>(), fileopt::LookIn::kWindowsDir);
  adv->Click(IDC_PFILE_IN_SYSTEM);  // System instead of Windows
  EXPECT_EQ(c.GetCheck(IDC_PFILE_IN_WINDOWS), 0);
  EXPECT_EQ(Entry("a.txt").GetOption<fileopt::LookIn>(), fileopt::LookIn::kSystemDir);
  adv->Click(IDC_PFILE_IN_SYSTEM);  // neither: the install folder
  EXPECT_EQ(Entry("same.txt").GetOption<fileopt::LookIn>(), fileopt::LookIn::kInstallDir);
  adv->Click(IDC_PFILE_IN_WINDOWS);
  adv->Click(IDC_PFILE_IN_WINDOWS);  // a two-state box again
  EXPECT_EQ(c.GetCheck(IDC_PFILE_IN_WINDOWS), 0);
  EXPECT_EQ(Entry("a.txt").GetOption<fileopt::LookIn>(), fileopt::LookIn::kInstallDir);

  // Add goes to the first selected file only; the option letters show the zone.
  std::vector<ZoneAnswer> answers = {{0, "0x10", "8"}, {1, "'line 1'", "6"}, {0, "100", "4", false}};
  {
    auto modal = AnswerZones(&answers);
    adv->Click(IDC_PFILE_ZONE_ADD);
  }
  ASSERT_EQ(Entry("a.txt").zones.size(), 1u);
  EXPECT_TRUE(Entry("same.txt").zones.empty());
  EXPECT_EQ(Row("a.txt")->text(1).toStdString().back(), 'z');
  EXPECT_EQ(zones->topLevelItemCount(), 0);  // two files selected: no zones shown
  Select({"a.txt"});
  ASSERT_EQ(zones->topLevelItemCount(), 1);
  EXPECT_EQ(zones->topLevelItem(0)->text(0), "0x10");
  EXPECT_EQ(zones->topLevelItem(0)->text(1), "8");
  {
    auto modal = AnswerZones(&answers);
    prompts.popupCommands = {ID_ZONES_ADD, ID_ZONES_ADD};
    emit zones->customContextMenuRequested(QPoint(3, 3));
    emit zones->customContextMenuRequested(QPoint(3, 3));
  }
  ASSERT_EQ(Entry("a.txt").zones.size(), 3u);
  EXPECT_EQ(Entry("a.txt").zones[1].startKind, uint32_t{CExcludedZone::kPattern});
  EXPECT_EQ(Entry("a.txt").zones[2].copyFromInstalled, 0u);
  EXPECT_EQ(zones->topLevelItemCount(), 3);
  // Without a zone row: edit and delete grayed.
  EXPECT_FALSE(Enabled(prompts.menus.back(), ID_ZONES_EDIT));
  EXPECT_FALSE(Enabled(prompts.menus.back(), ID_ZONES_DELETE));
  EXPECT_TRUE(Enabled(prompts.menus.back(), ID_ZONES_ADD));

  // Delete with no zone row selected changes nothing and leaves the document unmodified.
  app->Doc()->SetModifiedFlag(false);
  zones->clearSelection();
  zones->setFocus();
  QTest::keyClick(zones, Qt::Key_Delete);
  adv->Click(IDC_PFILE_ZONE_REMOVE);
  EXPECT_EQ(Entry("a.txt").zones.size(), 3u);
  EXPECT_FALSE(app->Doc()->IsModified());

  // Edit by double click: the dialog starts from the zone; Cancel keeps it; OK replaces it.
  zones->topLevelItem(1)->setSelected(true);
  EXPECT_TRUE(c.Item(IDC_PFILE_ZONE_REMOVE)->isEnabled());
  {
    std::vector<ZoneAnswer> none;
    std::string shown;
    ScopedModalRunner modal([&](QDialog& d) {
      auto& dlg = dynamic_cast<CExcludedZoneDlg&>(d);
      dlg.Initialize();
      shown = dlg.Controls().GetText(IDC_ZONE_START);
      EXPECT_EQ(dlg.Controls().GetCheck(IDC_ZONE_BY_PATTERN), 1);
      return int(QDialog::Rejected);
    });
    adv->OnCommand(IDC_PFILE_ZONES, ui::Notify::DblClk);
    EXPECT_EQ(shown, "'line 1'");
  }
  EXPECT_FALSE(app->Doc()->IsModified());
  answers = {{1, "'line 2'", "6"}};
  {
    auto modal = AnswerZones(&answers);
    prompts.popupCommands = {ID_ZONES_EDIT};
    emit zones->customContextMenuRequested(QPoint(3, 3));
  }
  EXPECT_TRUE(Enabled(prompts.menus.back(), ID_ZONES_EDIT));
  EXPECT_EQ(Entry("a.txt").zones[1].startText, "'line 2'");
  EXPECT_TRUE(app->Doc()->IsModified());
  test::SaveScreen(*app->Frame(), "fileopts-advanced");

  // Two adjacent zones deleted at once (the Delete key); the third stays.
  app->Doc()->SetModifiedFlag(false);
  zones->clearSelection();
  zones->topLevelItem(0)->setSelected(true);
  zones->topLevelItem(1)->setSelected(true);
  QTest::keyClick(zones, Qt::Key_Delete);
  ASSERT_EQ(Entry("a.txt").zones.size(), 1u);
  EXPECT_EQ(Entry("a.txt").zones[0].startText, "100");
  EXPECT_EQ(zones->topLevelItemCount(), 1);
  EXPECT_TRUE(app->Doc()->IsModified());
  EXPECT_FALSE(c.Item(IDC_PFILE_ZONE_REMOVE)->isEnabled());

  // Zones and options stay through a re-scan.
  page->OnFilesCommand(ID_FILES_REFRESH);
  EXPECT_EQ(Entry("a.txt").zones.size(), 1u);
  EXPECT_EQ(Entry("same.txt").GetOption<fileopt::LookIn>(), fileopt::LookIn::kInstallDir);
  EXPECT_EQ(Row("a.txt")->text(1).toStdString(), Entry("a.txt").GetOptionCode());
}

// Cancel in the zone editor, after new texts and another start kind were given, leaves the zone,
// the file's zones and the modified mark as they were: editing (the zone list's context menu) and
// adding (the Add button).
TEST_F(FileOptions, CancelInTheZoneEditorChangesNothing) {
  CExcludedZone zone;
  zone.startText = "0x10";
  zone.sizeText = "8";
  CPatchData settings = test::MakeSettings(root, root + "out.exe");
  settings.files.FindByName("a.txt")->zones = {zone};
  test::SaveSettings(settings, root + "s.fns");
  Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(app->Frame()));
  CFileOptAdv* adv = sheet->AdvancedPage();
  sheet->setCurrentWidget(adv);
  Select({"a.txt"});
  QTreeWidget* zones = adv->ZoneList();
  ASSERT_EQ(zones->topLevelItemCount(), 1);
  const std::vector<CExcludedZone> before = Entry("a.txt").zones;
  app->Doc()->SetModifiedFlag(false);
  int opened = 0;
  ScopedModalRunner modal([&](QDialog& d) {
    auto& dlg = dynamic_cast<CExcludedZoneDlg&>(d);
    dlg.Initialize();
    dlg.show();
    ++opened;
    QTest::mouseClick(dlg.Controls().Item(IDC_ZONE_BY_PATTERN), Qt::LeftButton);
    for (int id : {IDC_ZONE_START, IDC_ZONE_SIZE}) {
      auto* field = dlg.Controls().ItemAs<QLineEdit>(id);
      field->selectAll();
      QTest::keyClicks(field, "'x'");
    }
    QTest::mouseClick(dlg.Controls().Item(IDCANCEL), Qt::LeftButton);
    return dlg.result();
  });
  ASSERT_TRUE(kyptest::ShowActive(app->Frame()));
  kyptest::ClickRow(zones, 0);
  {
    ui::QtPrompts real;
    ui::ScopedPrompts useReal(&real);
    ASSERT_TRUE(kyptest::RightClickMenu(zones->viewport(), kyptest::RowCenter(zones, 0),
                                        [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_E); }));
  }
  EXPECT_EQ(opened, 1) << "Edit in the zone list's context menu opens the editor";
  QTest::mouseClick(adv->Controls().Item(IDC_PFILE_ZONE_ADD), Qt::LeftButton);
  EXPECT_EQ(opened, 2) << "Add opens the editor";
  EXPECT_TRUE(Entry("a.txt").zones == before);
  EXPECT_EQ(zones->topLevelItemCount(), 1);
  EXPECT_EQ(zones->topLevelItem(0)->text(0), "0x10");
  EXPECT_FALSE(app->Doc()->IsModified());
}

TEST_F(FileOptions, ZoneDialogValidationHintsAndCheck) {
  ui::QtHost host;
  ScopedHost useHost{&host};
  CPatchData settings = test::MakeSettings(root, root + "out.exe");
  // A start text and a size text, with the start as an offset (0) or a pattern (1): OK and
  // "检查(&K)" are on exactly when both are valid.
  const struct {
    int kind;
    const char* start;
    const char* size;
    bool valid;
  } rows[] = {
      {0, "32768", "16", true},   {0, " 0x8000 ", "0X10", true}, {0, "0XaBc", "1", true},
      {0, "", "4", false},        {0, "   ", "4", false},        {0, "12a", "4", false},
      {0, "0x", "4", false},      {0, "-1", "4", false},         {0, "1 2", "4", false},
      {0, "8", "", false},        {0, "8", "0x", false},         {0, "8", "+4", false},
      {0, "'AB'", "2", false},    {1, "'AB'", "2", true},        {1, "0x41,\"BCD\",69,'FGH'", "8", true},
      {1, "0x41,", "1", true},    {1, " 300 ", "1", true},       {1, "'ABC", "3", false},
      {1, "\"\"", "1", false},    {1, "'A\"", "1", false},       {1, ",0x41", "1", false},
      {1, "0x41,,2", "1", false}, {1, "0xZZ", "1", false},       {1, "ABC", "3", false},
      {1, "", "3", false},        {1, "'AB'", "2 bytes", false},
  };
  for (const auto& row : rows) {
    CExcludedZoneDlg dlg(CExcludedZone(), &settings, "a.txt", nullptr);
    dlg.Initialize();
    EXPECT_FALSE(dlg.Controls().Item(IDOK)->isEnabled());
    dlg.Click(row.kind ? IDC_ZONE_BY_PATTERN : IDC_ZONE_BY_OFFSET);
    dlg.Controls().SetText(IDC_ZONE_START, row.start);
    dlg.Controls().SetText(IDC_ZONE_SIZE, row.size);
    EXPECT_EQ(dlg.Controls().Item(IDOK)->isEnabled(), row.valid)
        << row.kind << " [" << row.start << "] [" << row.size << "]";
    EXPECT_EQ(dlg.Controls().Item(IDC_ZONE_CHECK)->isEnabled(), row.valid) << row.start;
    // The same texts opened again give the same answer.
    CExcludedZoneDlg again(dlg.GetZone(), &settings, "a.txt", nullptr);
    again.Initialize();
    EXPECT_EQ(again.Controls().Item(IDOK)->isEnabled(), row.valid) << row.start;
  }

  // The hint under the start field follows the kind; the size field's is the number example;
  // leaving a field empties it.
  CExcludedZone pattern;
  pattern.startKind = CExcludedZone::kPattern;
  pattern.startText = "'line 3'";
  pattern.sizeText = "6";
  CExcludedZoneDlg dlg(pattern, &settings, "A.TXT", nullptr);
  dlg.Initialize();
  ui::ControlMap& c = dlg.Controls();
  EXPECT_EQ(c.GetCheck(IDC_ZONE_BY_PATTERN), 1);
  EXPECT_EQ(c.GetCheck(IDC_ZONE_COPY), 1);
  EXPECT_TRUE(c.Item(IDOK)->isEnabled());
  ASSERT_TRUE(kyptest::ShowActive(&dlg));
  QTest::mouseClick(c.Item(IDC_ZONE_START), Qt::LeftButton);
  EXPECT_EQ(c.GetText(IDC_ZONE_HINT), "范例: 0x41,\"BCD\",69,'FGH'");
  QTest::keyClick(c.Item(IDC_ZONE_START), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), c.Item(IDC_ZONE_SIZE));
  EXPECT_EQ(c.GetText(IDC_ZONE_HINT), "范例: 32768, 或 0x8000");
  QTest::keyClick(c.Item(IDC_ZONE_SIZE), Qt::Key_Tab);
  EXPECT_EQ(c.GetText(IDC_ZONE_HINT), "");
  kyptest::Click(c.Item(IDC_ZONE_BY_OFFSET));
  QTest::mouseClick(c.Item(IDC_ZONE_START), Qt::LeftButton);
  EXPECT_EQ(c.GetText(IDC_ZONE_HINT), "范例: 32768, 或 0x8000");
  EXPECT_FALSE(c.Item(IDOK)->isEnabled());  // "'line 3'" is no offset
  kyptest::Click(c.Item(IDC_ZONE_BY_PATTERN));
  kyptest::Click(c.Item(IDC_ZONE_COPY));
  EXPECT_EQ(dlg.GetZone().copyFromInstalled, 0u);
  test::SaveScreen(dlg, "zone-dialog");

  // Check: one line per folder, the new version first, in one information box.
  prompts.calls.clear();
  dlg.Click(IDC_ZONE_CHECK);
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].kind, "message");
  EXPECT_EQ(prompts.calls[0].flags & 0xF0, unsigned{mb::ICONINFORMATION});
  // "line 3" lies at 66 in each version's a.txt (three lines of 22 bytes before it).
  EXPECT_EQ(prompts.calls[0].text,
            root + "new/a.txt: 偏移 = 66\n" + root + "old1/a.txt: 偏移 = 66\n" + root + "old2/a.txt: 偏移 = 66\n");
  // OK hands the edited zone back.
  dlg.Click(IDOK);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.GetZone().startText, "'line 3'");
  EXPECT_EQ(dlg.GetZone().startKind, uint32_t{CExcludedZone::kPattern});

  // The report as the user sees it.
  dlg.show();
  QApplication::processEvents();
  test::SaveScreen(dlg, "zone-dialog-shown");
}

// The rows of the file list as drawn: the entry's colour, the highlight when selected, the name
// after a blank and the letters after two.
TEST_F(FileOptions, FileRowsAreDrawnInTheirColours) {
  Open();
  QTreeWidget* list = page->FileList();
  Select({"a.txt"});
  QApplication::processEvents();
  const QImage shot = list->viewport()->grab().toImage();
  auto rowHas = [&](QTreeWidgetItem* item, QColor colour) {
    const QRect r = list->visualItemRect(item);
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x < r.left() + list->columnWidth(0); ++x)
        if (const QColor p(shot.pixel(x, y)); std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                                                  std::abs(p.blue() - colour.blue()) <
                                              60)
          return true;  // text is smoothed: its strongest pixels are near the colour
    return false;
  };
  EXPECT_TRUE(rowHas(Row("b.txt"), QColor(255, 0, 0)));       // removed: red
  EXPECT_TRUE(rowHas(Row("sub\\c.txt"), QColor(0, 0, 255)));  // added: blue
  EXPECT_TRUE(rowHas(Row("a.txt"), list->palette().color(QPalette::Highlight)));
  EXPECT_FALSE(rowHas(Row("same.txt"), list->palette().color(QPalette::Highlight)));
  // New colours from the preferences redraw the rows and keep the selection.
  profile.Get().WriteInt("Color", "color_removed", 0x00FF00);  // green (COLORREF)
  app->View()->OnPrefsChanged();
  EXPECT_TRUE(Row("a.txt")->isSelected());
  EXPECT_EQ(Row("b.txt")->foreground(0).color(), QColor(0, 255, 0));
  // A wider window widens the name column by what the list gains; the sheet keeps its frame.
  const int column = list->columnWidth(0), width = list->width();
  app->Frame()->resize(app->Frame()->width() + 120, app->Frame()->height());
  QApplication::processEvents();
  ASSERT_GT(list->width(), width);
  EXPECT_EQ(list->columnWidth(0), column + list->width() - width);
  EXPECT_EQ(sheet->geometry(), page->Controls().Item(IDC_FILES_OPTIONS_PLACE)->geometry());
}

// A whole path: options and zones set through the sheet, saved, built by the program without a
// person, and the patch applied by the independent reader to copies of both old folders.
TEST_F(FileOptions, SheetToPatchEndToEnd) {
  // Each installation stamps its serial number at 16; the settings file has its user name after
  // a marker that moves between versions.
  const std::string body1(3000, 'a'), body2 = body1 + "second", body3 = "third" + body1 + "edition";
  kyptest::WriteFile(root + "old1/app.exe", "HEADER----------SN-1111" + body1);
  kyptest::WriteFile(root + "old2/app.exe", "HEADER----------SN-2222" + body2);
  kyptest::WriteFile(root + "new/app.exe", "HEADER----------SN-0000" + body3);
  kyptest::WriteFile(root + "old1/user.cfg", "colour=red\nUSER=alice\nend\n");
  kyptest::WriteFile(root + "old2/user.cfg", "colour=red\nsize=large\nUSER=bobby\nend\n");
  kyptest::WriteFile(root + "new/user.cfg", "colour=red\nsize=large\nfont=plain\nUSER=?????\nend\n");
  Open();
  ASSERT_NE(data->files.FindByName("app.exe"), nullptr);

  CFileOptAdv* adv = sheet->AdvancedPage();
  std::vector<ZoneAnswer> answers = {{0, "16", "7"}, {1, "'USER='", "10"}};
  {
    auto modal = AnswerZones(&answers);
    sheet->setCurrentWidget(adv);
    Select({"app.exe"});
    adv->Click(IDC_PFILE_ZONE_ADD);
    Select({"user.cfg"});
    adv->Click(IDC_PFILE_ZONE_ADD);
  }
  EXPECT_TRUE(answers.empty());
  // The removed file is deleted where installed; a.txt is required, and looked for in Windows.
  sheet->setCurrentWidget(sheet->UsualPage());
  Select({"b.txt"});
  auto* installed = sheet->UsualPage()->Controls().ItemAs<QComboBox>(IDC_PFILE_INSTALLED);
  installed->setCurrentIndex(1);
  emit installed->activated(1);
  Select({"a.txt"});
  auto* missing = sheet->UsualPage()->Controls().ItemAs<QComboBox>(IDC_PFILE_MISSING);
  missing->setCurrentIndex(2);
  emit missing->activated(2);
  sheet->setCurrentWidget(adv);
  adv->Click(IDC_PFILE_IN_WINDOWS);
  test::SaveScreen(*app->Frame(), "fileopts-end-to-end");

  ASSERT_TRUE(app->Doc()->IsModified());
  ASSERT_TRUE(app->DocManager()->DoSave(root + "s.fns"));
  EXPECT_FALSE(app->Doc()->IsModified());
  app->ExitInstance(0);
  app.reset();

  const std::string program = std::string(KYP_BINARY_DIR) + "/bin/Fennick";
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" + kyptest::ShellQuote(dir / "cfg") +
      " XDG_DATA_HOME=" + kyptest::ShellQuote(dir / "xdg") + " timeout 60 " + kyptest::ShellQuote(program) + " /B " +
      kyptest::ShellQuote(root + "s.fns") + " </dev/null >" + kyptest::ShellQuote(dir / "out.log") + " 2>" +
      kyptest::ShellQuote(dir / "err.log");
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kyptest::ReadFile(dir / "err.log");

  // The file table carries the options and the zones as set.
  std::string dump;
  ASSERT_EQ(kyptest::RunReader("patch.py", {"dump", root + "out.exe"}, &dump), 0) << dump;
  EXPECT_NE(dump.find("\"name\": \"app.exe\""), std::string::npos);
  EXPECT_NE(dump.find("\"name\": \"a.txt\", \"options\": [1, 2, 0"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"zones\": [{\"size\": 7, \"start\": 16, \"copy\": 1, \"pattern\": \"\"}]"), std::string::npos);
  EXPECT_NE(dump.find("\"pattern\": \"555345523d\""), std::string::npos) << dump;  // USER=

  for (const char* old : {"old1", "old2"}) {
    const std::string copy = root + "applied-" + old + "/";
    fs::copy(root + old, copy, fs::copy_options::recursive);
    std::string listing;
    EXPECT_EQ(kyptest::RunReader("patch.py", {"apply", root + "out.exe", copy, root + "new"}, &listing), 0)
        << old << ": " << listing;
    EXPECT_FALSE(fs::exists(copy + "b.txt")) << old;
    // Outside the zones the new version; inside them the bytes of this installation.
    const std::string serial = std::string("SN-") + (old == std::string("old1") ? "1111" : "2222");
    EXPECT_EQ(kyptest::ReadFile(copy + "app.exe"), "HEADER----------" + serial + body3) << old;
    const std::string user = old == std::string("old1") ? "alice" : "bobby";
    EXPECT_EQ(kyptest::ReadFile(copy + "user.cfg"), "colour=red\nsize=large\nfont=plain\nUSER=" + user + "\nend\n")
        << old;
    EXPECT_EQ(kyptest::ReadFile(copy + "a.txt"), kyptest::ReadFile(root + "new/a.txt")) << old;
  }
}

}  // namespace
}  // namespace kyp::fennick
