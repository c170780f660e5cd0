/* Stand-in setup stub: a real Windows program that says it installs nothing. */
#include "stub_common.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)command_line;
  (void)show;
  return ShowStandIn(L"安装程序",
                     L"这是安装程序的替代程序，仅供开发和测试使用。\n\n"
                     L"它不会安装任何文件，也不会更改这台计算机。");
}
