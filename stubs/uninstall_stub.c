/* Stand-in uninstaller: a real Windows program that says it uninstalls nothing. */
#include "stub_common.h"
#include "stub_markers.h"

/* The data marker; the builder stores the program's length in the u32 behind it. */
__attribute__((used)) static const unsigned char kDataMarker[10] = {STUB_MARKER_BYTES(STUB_DATA_MARKER_TAG, 0u)};

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)command_line;
  (void)show;
  return ShowStandIn(L"卸载程序",
                     L"这是卸载程序的替代程序，仅供开发和测试使用。\n\n"
                     L"它不会卸载或删除任何文件，也不会更改这台计算机。");
}
