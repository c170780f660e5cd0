// Shell integration on XDG desktops: a program's document type (shared-mime-info) and its
// desktop entry with the program's icon, all under $XDG_DATA_HOME (default ~/.local/share).
#pragma once

#include <QIcon>
#include <string>

namespace kyp::ui {

struct FileTypeInfo {
  std::string mimeType;   // "application/x-kestrany-project"
  std::string comment;    // the type's name
  std::string commentZh;  // the type's name in Chinese
  std::string glob;       // "*.kpj"
  std::string baseName;   // file names: mime/packages/<base>.xml, applications/<desktop>.desktop
  std::string desktopName;
  std::string programName;  // the desktop entry's Name
  std::string programComment;
  QIcon icon;  // icons/hicolor/<size>/apps/<desktop>.png, when not null
};

// Writes both files when their contents differ (then updates the MIME database when its tool is
// there). False when a file cannot be written or there is no home folder.
bool RegisterFileType(const std::string& programPath, const FileTypeInfo& info);

}  // namespace kyp::ui
