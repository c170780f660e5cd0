// Registration of each program's compiled resources (string table, dialogs, menus, bitmaps,
// icons, data) in kyp::ResourceRegistry. Generated from resources/kyp/*.rc and
// resources/fennick/*.rc; call once at start-up (tests call them in their set-up). Calling again
// re-registers the same entries.
#pragma once

void RegisterKypResources();
void RegisterFennickResources();
