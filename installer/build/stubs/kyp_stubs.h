// Registration of the programs kyp carries: the setup stub (RCDATA 500, stored form) and the
// uninstaller (RCDATA 503). Generated from kyp_stubs.rc; call once at start-up (tests call it in
// their set-up).
#pragma once

void RegisterKypStubs();
