// Ids of Fennick's resources (dialogs, controls, menus, bitmaps, icons, data) for the resource
// scripts and the code. String-table ids are used as plain numbers.
#pragma once
