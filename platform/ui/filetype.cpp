/*
 * Registers a program's document type for the current user on an XDG desktop. RegisterFileType
 * renders the shared-mime-info package and the desktop entry as text from FileTypeInfo, then
 * writes them, and up to three icon sizes, under the data home through WriteIfChanged. It
 * refreshes the MIME database only when the package's content changed and every write succeeded.
 */
#include "platform/ui/filetype.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/launcher.h"
#include "platform/xdgdirs.h"

namespace kyp::ui {

namespace {

// A missing or unreadable file reads as empty text.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  if (in) s << in.rdbuf();
  return s.str();
}

// Writes a file only when its content differs; false when it cannot be written.
bool WriteIfChanged(const std::filesystem::path& path, const std::string& content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // The exists check keeps an empty content from matching a missing file, which also reads as
  // empty.
  if (ReadAll(path) == content && std::filesystem::exists(path, ec)) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

}  // namespace

bool RegisterFileType(const std::string& programPath, const FileTypeInfo& info) {
  const std::filesystem::path base = XdgDataHome();
  const std::string mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      info.mimeType +
      "\">\n"
      "    <comment>" +
      info.comment +
      "</comment>\n"
      "    <comment xml:lang=\"zh_CN\">" +
      info.commentZh +
      "</comment>\n"
      "    <glob pattern=\"" +
      info.glob +
      "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  // The program path is quoted as the desktop entry specification asks.
  std::string quoted = "\"";
  for (char c : programPath) {
    // Each double quote, backtick, dollar sign and backslash gets a backslash, so a path like
    // /opt/a$b becomes "/opt/a\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += "\"";
  const std::string desktop =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      info.programName +
      "\n"
      "Comment=" +
      info.programComment +
      "\n"
      "Exec=" +
      quoted +
      " %f\n"
      "MimeType=" +
      info.mimeType + ";\n" + (info.icon.isNull() ? std::string() : "Icon=" + info.desktopName + "\n") +
      "Terminal=false\n"
      "Categories=Development;\n";
  const std::filesystem::path mimeFile = base / "mime/packages" / (info.baseName + ".xml");
  // This is compared before writing, since a successful write makes the file and the text equal.
  const bool mimeChanged = ReadAll(mimeFile) != mime;
  bool ok = WriteIfChanged(mimeFile, mime);
  // ok comes last in each conjunction, so a failed write never skips the writes after it.
  ok = WriteIfChanged(base / "applications" / (info.desktopName + ".desktop"), desktop) && ok;
  if (!info.icon.isNull()) {
    for (int size : {16, 32, 48}) {
      // The icon may give a smaller pixmap than asked for; it is scaled to the size, keeping its
      // aspect ratio, and a null one is skipped.
      const QPixmap pixmap = info.icon.pixmap(size, size);
      if (pixmap.isNull()) continue;
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      pixmap.toImage().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
      const std::string dir = std::to_string(size) + "x" + std::to_string(size);
      ok = WriteIfChanged(base / "icons/hicolor" / dir / "apps" / (info.desktopName + ".png"), png.toStdString()) && ok;
    }
  }
  // The database is rebuilt only when the package changed and all writes succeeded; without the
  // tool on the path, nothing runs.
  if (ok && mimeChanged) {
    const std::string tool = FindOnPath("update-mime-database");
    if (!tool.empty()) StartProgram({tool, (base / "mime").string()});
  }
  return ok;
}

}  // namespace kyp::ui
