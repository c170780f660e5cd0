// Ids of kyp's resources (dialogs, controls, menus, bitmaps, icons, data) for the resource
// scripts and the code. String-table ids are used as plain numbers.
#pragma once

// Start-up and the re-scan report when a project opens
#define IDS_USAGE                       9101
#define IDS_FOLDER_NOT_READ             9102
#define IDS_RESCAN_CANCELLED            9103
