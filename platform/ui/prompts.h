// Every modal question, message box, file/folder/colour/font dialog and popup menu goes through
// this service, so tests script the answers and never block.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/archive.h"
#include "platform/host.h"  // the message box flags (mb::) and answers
#include "platform/scoped.h"

class QFileDialog;

namespace kyp::ui {

struct FileDialogOptions {
  std::string title;
  // Windows-style filter "名称 (*.a)|*.a|所有文件 (*.*)|*.*||".
  std::string filter;
  std::string defaultExtension;  // without the dot
  std::string initialFolder;
  std::string initialName;
  bool mustExist = false;
  bool promptOverwrite = false;
};

struct PopupItem {
  int command = 0;  // 0 with an empty text: separator
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::vector<PopupItem> children;  // non-empty: a sub-menu
};

class IPrompts {
 public:
  virtual ~IPrompts() = default;
  virtual int MessageBox(QWidget* parent, const std::string& text, unsigned flags) = 0;
  virtual bool OpenFile(QWidget* parent, const FileDialogOptions& options, std::string& path) = 0;
  virtual bool SaveFile(QWidget* parent, const FileDialogOptions& options, std::string& path) = 0;
  virtual bool BrowseFolder(QWidget* parent, const std::string& title, std::string& folder) = 0;
  // Colour as 0x00BBGGRR.
  virtual bool ChooseColor(QWidget* parent, uint32_t& colorref) = 0;
  virtual bool ChooseFont(QWidget* parent, LOGFONT& font) = 0;
  // The chosen command, 0 when the menu was dismissed.
  virtual int PopupMenu(QWidget* parent, const std::vector<PopupItem>& items, QPoint globalPos) = 0;
};

// The current service (the Qt dialogs unless replaced).
IPrompts& Prompts();
IPrompts* SetPrompts(IPrompts* prompts);
using ScopedPrompts = ScopedSeam<&SetPrompts>;

// The file dialog QtPrompts shows: over DialogParent(parent), titled as asked or "打开" / "另存为",
// in the initial folder with the initial name selected.
std::unique_ptr<QFileDialog> NewFileDialog(QWidget* parent, const FileDialogOptions& options, bool save);

// Turns a Windows-style filter into Qt's "a (*.a);;b (*.b)" form.
QString QtFilter(const std::string& windowsFilter);

// The real dialogs.
class QtPrompts : public IPrompts {
 public:
  int MessageBox(QWidget* parent, const std::string& text, unsigned flags) override;
  bool OpenFile(QWidget* parent, const FileDialogOptions& options, std::string& path) override;
  bool SaveFile(QWidget* parent, const FileDialogOptions& options, std::string& path) override;
  bool BrowseFolder(QWidget* parent, const std::string& title, std::string& folder) override;
  bool ChooseColor(QWidget* parent, uint32_t& colorref) override;
  bool ChooseFont(QWidget* parent, LOGFONT& font) override;
  int PopupMenu(QWidget* parent, const std::vector<PopupItem>& items, QPoint globalPos) override;
};

// Scripted answers for tests: each call takes the next answer of its kind and records the call.
class ScriptedPrompts : public IPrompts {
 public:
  struct Call {
    std::string kind;  // "message", "open", "save", "folder", "color", "font", "popup"
    std::string text;  // message text, dialog title
    unsigned flags = 0;
    QWidget* parent = nullptr;  // the window the prompt was given
    FileDialogOptions options;  // open and save: what the dialog was asked to show
  };
  std::deque<int> messageAnswers;                // default: the answer that loses nothing
  std::deque<std::optional<std::string>> paths;  // open/save/folder; nullopt = Cancel
  std::deque<std::optional<uint32_t>> colors;
  std::deque<std::optional<LOGFONT>> fonts;
  std::deque<int> popupCommands;
  std::vector<Call> calls;

  int MessageBox(QWidget* parent, const std::string& text, unsigned flags) override;
  bool OpenFile(QWidget* parent, const FileDialogOptions& options, std::string& path) override;
  bool SaveFile(QWidget* parent, const FileDialogOptions& options, std::string& path) override;
  bool BrowseFolder(QWidget* parent, const std::string& title, std::string& folder) override;
  bool ChooseColor(QWidget* parent, uint32_t& colorref) override;
  bool ChooseFont(QWidget* parent, LOGFONT& font) override;
  int PopupMenu(QWidget* parent, const std::vector<PopupItem>& items, QPoint globalPos) override;

 private:
  bool NextPath(const std::string& kind, const std::string& title, std::string& path, QWidget* parent,
                const FileDialogOptions& options);
};

// The prompts of a run without a person: every message goes to standard error after the
// program's name, every question takes the answer that loses nothing, and no file, folder,
// colour or font dialog or popup menu is answered.
class BatchPrompts : public IPrompts {
 public:
  explicit BatchPrompts(std::string programName) : program_(std::move(programName)) {}
  int MessageBox(QWidget* parent, const std::string& text, unsigned flags) override;
  bool OpenFile(QWidget*, const FileDialogOptions&, std::string&) override { return false; }
  bool SaveFile(QWidget*, const FileDialogOptions&, std::string&) override { return false; }
  bool BrowseFolder(QWidget*, const std::string&, std::string&) override { return false; }
  bool ChooseColor(QWidget*, uint32_t&) override { return false; }
  bool ChooseFont(QWidget*, LOGFONT&) override { return false; }
  int PopupMenu(QWidget*, const std::vector<PopupItem>&, QPoint) override { return 0; }

 private:
  std::string program_;
};

// Qt <-> UTF-8 std::string.
inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace kyp::ui
