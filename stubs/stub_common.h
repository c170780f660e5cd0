/* The common body of the stand-in programs: they only say what they are. */
#ifndef KYP_STUBS_STUB_COMMON_H
#define KYP_STUBS_STUB_COMMON_H

#include <windows.h>

static int ShowStandIn(const wchar_t* caption, const wchar_t* text) {
  MessageBoxW(NULL, text, caption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  return 0;
}

#endif
