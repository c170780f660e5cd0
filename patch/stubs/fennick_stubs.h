// Registration of what Fennick carries: the patch applier (RCDATA 500) and its two dialog sets
// (RCDATA 502, and 503 for a wizard with a picture). Generated from fennick_stubs.rc; call once at
// start-up (tests call it in their set-up).
#pragma once

void RegisterFennickStubs();
