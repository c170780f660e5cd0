// The customisation dialog of the main window (command 32770): the standard toolbar's buttons,
// its visibility and text labels, and the user tools of the Tools menu (names and commands).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "installer/app/mainframe.h"
#include "resources/kyp/resource.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kyp {

// What the dialog edits; the frame applies it on OK.
struct BarSettings {
  bool toolbarVisible = true;
  bool textLabels = true;
  std::vector<int> buttons;  // command ids in order, 0 = separator
  std::vector<UserTool> tools;
  bool operator==(const BarSettings&) const = default;
};

// A command that can be placed on the toolbar.
struct BarCommand {
  int id = 0;
  std::string text;  // menu text without mnemonic and accelerator
};

class CCustomizeDlg : public QDialog {
  Q_OBJECT
 public:
  CCustomizeDlg(BarSettings settings, std::vector<BarCommand> commands, QWidget* parent = nullptr);

  // The settings as edited so far (valid after OK).
  const BarSettings& Settings() const { return settings_; }
  // OK: refused (with a message) while a tool has a name but no command.
  void accept() override;

  // Toolbar page.
  void AddSelectedCommand();
  void RemoveSelectedButton();
  void MoveButton(int delta);
  void AddSeparator();
  void ResetButtons();
  // Tools page.
  void NewTool();
  void RemoveTool();
  void MoveTool(int delta);
  void SelectTool(int row);

  QTabWidget* tabs = nullptr;
  QCheckBox* showToolbar = nullptr;
  QCheckBox* textLabels = nullptr;
  QListWidget* commandList = nullptr;
  QListWidget* buttonList = nullptr;
  QPushButton* addButton = nullptr;
  QPushButton* removeButton = nullptr;
  QListWidget* toolList = nullptr;
  QLineEdit* toolName = nullptr;
  QLineEdit* toolCommand = nullptr;
  QLineEdit* toolArguments = nullptr;
  QPushButton* newTool = nullptr;
  QPushButton* removeToolButton = nullptr;

  static constexpr uint32_t kHelpFirstPage = IDD_CUSTOMIZE_FIRST;
  // The help of the page shown (its Help button and F1).
  uint32_t HelpContext() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* MakeToolbarPage();
  QWidget* MakeToolsPage();
  void FillButtons(int select);
  void FillTools(int select);
  void StoreToolFields();
  void UpdateEnables();
  std::string CommandText(int id) const;

  BarSettings settings_;
  std::vector<BarCommand> commands_;
  bool filling_ = false;
};

}  // namespace kyp
