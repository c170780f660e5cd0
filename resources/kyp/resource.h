// Ids of kyp's resources (dialogs, controls, menus, bitmaps, icons, data) for the resource
// scripts and the code. String-table ids are used as plain numbers.
#pragma once

// Start-up and the re-scan report when a project opens
#define IDS_USAGE                       9101
#define IDS_FOLDER_NOT_READ             9102
#define IDS_RESCAN_CANCELLED            9103

// Wizard page designer: page-options dialog, option pages, preview, properties dialog.
#define IDD_PAGEOPTIONS             153
#define IDD_WIZPREVIEW              162
#define IDD_WIZ_LEFTPANE            3020
#define IDD_PAGEOPT_GLOBAL          3022
#define IDD_PAGEOPT_MAIN            439
#define IDD_PAGEOPT_LEFT            459
#define IDD_PAGEOPT_TOP             460
#define IDD_DLGOBJ_PROPS            20004
#define IDR_DLGOBJ_MENU             181
#define IDC_PAGEOPT_LIST            1036
#define IDC_PAGEOPT_SHEETFRAME      1042
#define IDC_PAGEOPT_COLOR1          1099
#define IDC_PAGEOPT_COLOR2          1100
#define IDC_PAGEOPT_COLOR3          1101
#define IDC_PAGEOPT_FONTNAME        1185
#define IDC_PAGEOPT_FONTBROWSE      1186
#define IDC_PAGEOPT_SEPARATOR       1122
#define IDC_PAGEOPT_XPTHEME         1050
#define IDC_PAGEOPT_LEFTCENTRED     1074
#define IDC_PAGEOPT_TOPRIGHT        1074
#define IDC_PAGEOPT_BORDER          1075
#define IDC_PAGEOPT_TOPCENTRED      1076
#define IDC_PAGEOPT_BITMAP          1015
#define IDC_PAGEOPT_BITMAPBROWSE    1016
#define IDC_PROPS_VISIBLE           1034
#define IDC_PROPS_DISABLED          1061
#define IDC_PROPS_BORDER            1066
#define IDC_PROPS_CLIENTEDGE        1067
#define IDC_PROPS_STATICEDGE        1068
#define IDC_PROPS_ALIGN             1069
#define IDC_PROPS_RTLREADING        1070
#define IDC_PROPS_MULTILINE         1071
#define IDC_PROPS_LEFTTEXT          1119
#define IDC_PROPS_SMOOTH            1120
#define IDC_PROPS_VERTICAL          1121
#define IDC_DESIGNER_HELP           57670
#define ID_DLGOBJ_SAMEWIDTH         32834
#define ID_DLGOBJ_SAMEHEIGHT        32835
#define ID_DLGOBJ_SAMESIZE          32836
#define ID_DLGOBJ_ALIGNLEFT         32837
#define ID_DLGOBJ_ALIGNCENTRE       32838
#define ID_DLGOBJ_ALIGNRIGHT        32839
#define ID_DLGOBJ_ALIGNTOP          32840
#define ID_DLGOBJ_ALIGNMIDDLE       32841
#define ID_DLGOBJ_ALIGNBOTTOM       32842
#define ID_DLGOBJ_CENTREHORZ        32843
#define ID_DLGOBJ_CENTREVERT        32844
#define ID_DLGOBJ_PROPERTIES        32845
#define ID_TOOLS_PAGEOPTIONS        32846
#define IDS_DESIGNER_BADBITMAP      1400
#define IDS_DESIGNER_BMP_TOOBIG     1401
#define IDS_DESIGNER_BMP_UNREADABLE 1402
#define IDS_DESIGNER_BMP_NOTBITMAP  1403
#define IDS_DESIGNER_BMP_HEADER     1404
#define IDS_DESIGNER_BMP_DAMAGED    1405

// An icon file that cannot be used by a build (the same ids in both programs' tables: shared code
// shows them)
#define IDS_ICON_NOT_USED 3900
#define IDS_ICON_NOT_AN_ICON 3901
#define IDS_ICON_CANNOT_APPLY 3902

// ---- Files page --------------------------------------------------------------------------------
#define IDD_PAGE_FILES           425
#define IDC_FILES_SUBFOLDERS     1040    // include subfolders
#define IDC_FILES_LIST           1017    // the files of the current version
#define IDC_FILES_FOLDERS        1168    // the source folders (an edit list over this static)
#define IDC_FILES_OPTIONS_GROUP  1057
#define IDC_FILES_OPTIONS        1108    // where the file options sheet sits
#define IDR_PAGE_MENUS           132     // context menus of the pages; popup 0 is the file list's
#define ID_FILES_REFRESH         32782
#define ID_FILES_SELECT_ALL      32799
#define ID_FILES_DESELECT_ALL    32800
#define IDS_FILES_FOLDER_MISSING 2013
#define IDS_EDITLIST_NEW         9400
#define IDS_EDITLIST_DELETE      9401
#define IDS_EDITLIST_UP          9402
#define IDS_EDITLIST_DOWN        9403

// ---- File options sheet ------------------------------------------------------------------------
#define IDD_FILEOPT_ICON         430     // start menu
#define IDD_FILEOPT_SHORTCUT     442
#define IDD_FILEOPT_RUN          20021   // view/run
#define IDD_FILEOPT_WINDOWS      428
#define IDD_FILEOPT_MISC         427
#define IDC_FOPT_VARS            1147    // ">" of the page's path field
#define IDC_FOPT_BROWSE          1099    // "..." of the icon file
#define IDC_FOPT_SHOW            1115    // window state
#define IDC_FOPT_ALL_USERS       1074
// Start menu.
#define IDC_FOPT_ICON_FOLDER     1112
#define IDC_FOPT_ICON_NAME       1113
#define IDC_FOPT_ICON_ARGS       1114
#define IDC_FOPT_ICON_INDEX      1015
#define IDC_FOPT_ICON_FILE       1068
// Shortcut.
#define IDC_FOPT_SC_NAME         1118
#define IDC_FOPT_SC_ARGS         1119
#define IDC_FOPT_SC_ICON_FILE    1120
// View/run.
#define IDC_FOPT_VIEW            1038
#define IDC_FOPT_RUN             1037
#define IDC_FOPT_RUN_ARGS        1078
#define IDC_FOPT_RUN_WAIT        1122
#define IDC_FOPT_RUN_DELETE      1123
#define IDC_FOPT_RUN_ASK         1125
#define IDC_FOPT_RUN_RESTART     1126
#define IDC_FOPT_RUN_CONDITION   1119
// Windows.
#define IDC_FOPT_DEST            1037
#define IDC_FOPT_DEST_PATH       1066
#define IDC_FOPT_KEEP_PATHS      1127
#define IDC_FOPT_SCREEN_SAVER    1125
#define IDC_FOPT_SELF_REGISTER   1126
#define IDC_FOPT_SHARED_COUNT    1122
#define IDC_FOPT_WIN95           1129    // 1129..1135: 95, 98, ME+, NT, 2000, XP, Vista/7+
#define IDC_FOPT_WINVISTA        1135
// Misc.
#define IDC_FOPT_NO_INSTALL      1124
#define IDC_FOPT_NO_UNINSTALL    1123
#define IDC_FOPT_FOLDER_ONLY     1127
#define IDC_FOPT_KEEP_EXTERNAL   1128
#define IDC_FOPT_DOWNLOAD        1130
#define IDC_FOPT_NO_CANCEL       1132
#define IDC_FOPT_IN_USE          1133
#define IDC_FOPT_SKIP_SAME_NAME  1129
#define IDC_FOPT_SKIP_NEWER      1131
#define IDS_FOPT_DEST_FIRST      1270    // destination kinds 0..7 (no 1274), then 1278 other
#define IDS_FOPT_DEST_OTHER      1278
#define IDS_FOPT_DEST_DOCUMENTS  1340
#define IDS_FOPT_DEST_APPDATA    1341
#define IDS_FOPT_SHOW_NORMAL     1342    // 1342..1344: normal, minimised, maximised
#define IDS_FOPT_TIMING_FIRST    1281    // 1281..1284 both lists, 1285 view, 1286 run
#define IDS_FOPT_TIMING_VIEW_END 1285
#define IDS_FOPT_TIMING_RUN_END  1286
#define IDS_FOPT_ICON_FILTER     1266
#define IDS_FOPT_NOT_IN_SOURCES  1215
#define IDS_FOPT_NOT_REGISTERABLE 1316
#define IDS_FOPT_CONDITION_FIRST 9410    // 9410..9417: run conditions 0..7
