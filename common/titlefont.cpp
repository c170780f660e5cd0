/*
 * Fills a LOGFONT field by field with the window title's default height, weight, style and Arial
 * face.
 */
#include "common/titlefont.h"

namespace kyp {

LOGFONT DefaultWindowTitleFont() {
  LOGFONT lf;
  lf.lfHeight = 50;
  lf.lfWeight = 900;
  lf.lfItalic = 1;
  lf.lfCharSet = 1;
  lf.lfQuality = 2;
  lf.SetFaceName("Arial");
  return lf;
}

}  // namespace kyp
