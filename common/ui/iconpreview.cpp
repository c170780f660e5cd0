/*
 * Builds the 32 x 32 picture shown for an icon file and puts it in a label. When no file is named,
 * it falls back to the program's own icons.
 */
#include "common/ui/iconpreview.h"

#include <QIcon>
#include <QImageReader>
#include <QLabel>

#include "common/ui/creditsctrl.h"
#include "platform/ui/dialogmanager.h"
#include "platform/ui/prompts.h"

namespace kyp::ui {

QPixmap IconPreview(Program program, const std::string& path, uint32_t ownIconId) {
  const QSize size(32, 32);
  if (path.empty()) {
    QIcon icon = ProgramIcon(program, ownIconId);
    if (icon.isNull()) icon = ProgramIcon(program, 128);
    return icon.pixmap(size);
  }
  QIcon icon;
  QImageReader reader(Q(path), "ico");
  // Every image of the .ico goes into one icon, whose pixmap call picks the size nearest 32 x 32.
  for (int i = 0; i < reader.imageCount(); ++i) {
    if (i > 0 && !reader.jumpToNextImage()) break;
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  if (!icon.isNull()) return icon.pixmap(size);
  QPixmap picture(Q(path));
  return picture.isNull() ? picture : picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool ShowIconPreview(QLabel* preview, Program program, const std::string& path, uint32_t ownIconId) {
  const QPixmap pixmap = IconPreview(program, path, ownIconId);
  if (preview) {
    if (pixmap.isNull()) {
      preview->clear();
    } else {
      preview->setPixmap(pixmap);
      // A label without the centre-image style shrinks or grows to the picture's size.
      if (!(preview->property("ctlStyle").toUInt() & ss::CENTERIMAGE)) preview->resize(pixmap.size());
    }
  }
  return !pixmap.isNull();
}

}  // namespace kyp::ui
