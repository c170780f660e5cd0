// Ids of the patch applier's windows and controls, shared by both dialog sets. The applier finds
// each window by its place in the set (the dialog ids give that order) and each control by its id.
#pragma once

// The eleven windows, in the order of the set.
#define IDD_APPLIER_WIZARD      1   // the wizard window: page area, picture, button bar
#define IDD_APPLIER_WELCOME     2   // text group 0
#define IDD_APPLIER_INFORMATION 3   // text group 1
#define IDD_APPLIER_DIRECTORY   4   // text group 2
#define IDD_APPLIER_CONFIRM     5   // text group 3
#define IDD_APPLIER_PROGRESS    6   // text group 4
#define IDD_APPLIER_END         7   // text group 5
#define IDD_APPLIER_PICK_FOLDER 8   // folder picker of the directory page
#define IDD_APPLIER_ORIGINALS   9   // where the unpatched files can be found
#define IDD_APPLIER_NEWER       10  // an installed file is newer than the patch's
#define IDD_APPLIER_INSERT_DISK 11  // the next data volume

// Wizard window.
#define IDC_AP_PAGE_AREA 1000
#define IDC_AP_PICTURE   1001
#define IDC_AP_TITLE     1002
#define IDC_AP_LINE      1003
#define IDC_AP_BACK      1004
#define IDC_AP_NEXT      1005
#define IDC_AP_EXIT      1006

// Page texts: the title of the page and its first to fourth text.
#define IDC_AP_TEXT0 1010
#define IDC_AP_TEXT1 1011
#define IDC_AP_TEXT2 1012
#define IDC_AP_TEXT3 1013
#define IDC_AP_TEXT4 1014

#define IDC_AP_DIR_EDIT   1020
#define IDC_AP_DIR_BROWSE 1021
#define IDC_AP_PROGRESS   1022
#define IDC_AP_FILE_NAME  1023
#define IDC_AP_REPORT     1024

// Folder picker.
#define IDC_AP_FOLDER_LABEL 1030
#define IDC_AP_FOLDER_EDIT  1031
#define IDC_AP_FOLDER_LIST  1032
#define IDC_AP_DRIVE_LABEL  1033
#define IDC_AP_DRIVE_COMBO  1034

// Questions.
#define IDC_AP_QUESTION_ICON 1040
#define IDC_AP_QUESTION_TEXT 1041
#define IDC_AP_YES_ALL       1042
