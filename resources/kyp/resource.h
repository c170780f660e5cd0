// Ids of kyp's resources (dialogs, controls, menus, commands, strings, bitmaps, icons) for the
// resource scripts and the code. Each dialog has its block: its id, then its controls.
#pragma once

#include "resources/shared_ids.h"

// ---- Main window: menus, accelerators, icon, toolbar -------------------------------------------
#define IDR_MAINFRAME    128  // main menu, accelerators, program icon, document strings
#define IDR_TOOLBAR_MENU 131  // the toolbar's context menu
#define IDB_ABOUT        182  // the about box picture

#define ID_TOOLBAR_CUSTOMIZE   32770
#define ID_TOOLBAR_PLACEHOLDER 32771  // stands for the toolbars in the View menu
#define ID_PREFERENCES         32793
#define ID_EXPORT_TEXTS        32795
#define ID_IMPORT_TEXTS        32796
#define ID_TEST_WIZARD         32797
#define ID_BUILD               32798
#define ID_EDIT_VERSIONS       32801
#define ID_TOOLS_PLACEHOLDER   32805  // stands for the user-defined tools
#define ID_TOOLS_FIRST         32806  // the first user-defined tool
#define ID_EXPORT_TEMPLATE     32830
#define ID_IMPORT_TEMPLATE     32831

// ---- What kyp carries (installer/build/stubs) -----------------------------------------------------
#define IDR_SETUP_STUB  500  // the setup stub, in its stored form
#define IDR_UNINSTALLER 503  // the uninstaller, a plain executable

// ---- Version bar ----------------------------------------------------------------------------------
#define IDD_VERSION_BAR 449
#define IDC_VB_LABEL    1067
#define IDC_VB_VERSION  1020

// ---- About box -------------------------------------------------------------------------------------
#define IDD_ABOUT         400
#define IDC_ABOUT_CREDITS 1000
#define IDC_ABOUT_LINK    1041

// ---- Preferences --------------------------------------------------------------------------------------
#define IDD_PREFERENCES      421
#define IDC_PREF_WIZARD      1084
#define IDC_PREF_RATIO       1079
#define IDC_PREF_PACKED_SIZE 1080
#define IDC_PREF_SIZE        1081

// ---- Versions ---------------------------------------------------------------------------------------
#define IDD_VERSIONS   193
#define IDC_VER_LABEL  1161
#define IDC_VER_LIST   1162
#define IDC_VER_NEW    1163
#define IDC_VER_DELETE 1164
#define IDC_VER_UP     1165
#define IDC_VER_DOWN   1166

// ---- Folder not found ----------------------------------------------------------------------------------
#define IDD_FOLDER_NOT_FOUND 432
#define IDC_FNF_FOLDER       1018
#define IDC_FNF_BROWSE       1019

// ---- Files added and removed since the last edit ----------------------------------------------------------
#define IDD_FILES_CHANGED 437
#define IDC_FC_REMOVED    1036
#define IDC_FC_ADDED      1037
#define IDC_FC_NOTE       1039

// ---- Edit text ---------------------------------------------------------------------------------------------
#define IDD_EDIT_TEXT 423
#define IDC_ET_TEXT   1091

// ---- Project sheet pages -----------------------------------------------------------------------------------
#define IDD_PAGE_TEXTS        405
#define IDD_PAGE_WINDOW       404
#define IDD_PAGE_OPTIONS      458
#define IDD_PAGE_INSTALL_INFO 447
#define IDD_PAGE_UNINSTALL    431
#define IDD_PAGE_BUILD        408

// Build page.
#define IDC_BUILD_BUILD       1035
#define IDC_BUILD_LOG         1036
#define IDC_BUILD_SAVE_LOG    1037
#define IDC_BUILD_COMPRESSION 1104
#define IDC_BUILD_SEPARATE    1117
#define IDC_BUILD_PART_SIZE   1170
// Its group boxes and labels.
#define IDC_BUILD_PART_GROUP        1049
#define IDC_BUILD_PART_UNIT         1171
#define IDC_BUILD_COMPRESSION_GROUP 1057
#define ID_BUILD_CLEAR_OUTPUT       32789

// Window page.
#define IDC_WINDOW_SMALL        1071  // 1071 + window kind: small, full screen, none
#define IDC_WINDOW_FULL_SCREEN  1072
#define IDC_WINDOW_NONE         1073
#define IDC_WINDOW_MAXIMISED    1074
#define IDC_WINDOW_CAPTION      1075
#define IDC_WINDOW_RESTART      1077  // the restart dialog of a window-less installer
#define IDC_WINDOW_ICON         1064
#define IDC_WINDOW_ICON_BROWSE  1105
#define IDC_WINDOW_ICON_PREVIEW 1065
#define IDC_WINDOW_LEFT_BMP     1067
#define IDC_WINDOW_LEFT_BROWSE  1106
#define IDC_WINDOW_TOP_BMP      1185
#define IDC_WINDOW_TOP_BROWSE   1107
#define IDC_WINDOW_DESIGNER     1104
#define IDC_WINDOW_PREVIEW      1109
#define IDC_WINDOW_OPTIONS      1076  // where the window option sheet sits
// Its group boxes and labels.
#define IDC_WINDOW_KIND_GROUP     1060
#define IDC_WINDOW_ICON_GROUP     1063
#define IDC_WINDOW_WIZARD_GROUP   1066
#define IDC_WINDOW_LEFT_BMP_LABEL 1068
#define IDC_WINDOW_TOP_BMP_LABEL  1069

// Options page.
#define IDC_OPTIONS_INSTALL_DIR      1019
#define IDC_OPTIONS_DIR_VARS         1147  // ">" of the install directory
#define IDC_OPTIONS_READ_ONLY        1074
#define IDC_OPTIONS_MINIMUM_CHECK    1099
#define IDC_OPTIONS_ROOT             1037  // the install directory from the registry
#define IDC_OPTIONS_KEY              1044
#define IDC_OPTIONS_VALUE            1048
#define IDC_OPTIONS_UPDATE_KEY       1128
#define IDC_OPTIONS_INI_FILE         1045  // the install directory from an INI file
#define IDC_OPTIONS_INI_SECTION      1046
#define IDC_OPTIONS_INI_ENTRY        1047
#define IDC_OPTIONS_UPDATE_ENTRY     1129
#define IDC_OPTIONS_SKIP_IF_KEY      1184  // the installer does not start when ...
#define IDC_OPTIONS_REQUIRED_FILE    1185
#define IDC_OPTIONS_REQUIRED_VARS    1148
#define IDC_OPTIONS_DOWNLOAD_FOLDER  1186
#define IDC_OPTIONS_DOWNLOAD_BROWSE  1027
#define IDC_OPTIONS_DOWNLOAD_URL     1187
#define IDC_OPTIONS_RUN_AS_ADMIN     1100
#define IDC_OPTIONS_SILENT_UNINSTALL 1101  // the earlier uninstaller runs silently
#define IDC_OPTIONS_PREVIEW          1109
// Its group boxes and labels.
#define IDC_OPTIONS_DIR_GROUP             1060
#define IDC_OPTIONS_REG_GROUP             1061
#define IDC_OPTIONS_ROOT_LABEL            1062
#define IDC_OPTIONS_KEY_LABEL             1063
#define IDC_OPTIONS_VALUE_LABEL           1064
#define IDC_OPTIONS_INI_GROUP             1065
#define IDC_OPTIONS_INI_FILE_LABEL        1066
#define IDC_OPTIONS_INI_SECTION_LABEL     1067
#define IDC_OPTIONS_INI_ENTRY_LABEL       1068
#define IDC_OPTIONS_SKIP_GROUP            1069
#define IDC_OPTIONS_SKIP_IF_KEY_LABEL     1070
#define IDC_OPTIONS_REQUIRED_LABEL        1071
#define IDC_OPTIONS_DOWNLOAD_GROUP        1072
#define IDC_OPTIONS_DOWNLOAD_FOLDER_LABEL 1073
#define IDC_OPTIONS_DOWNLOAD_URL_LABEL    1075
#define IDC_OPTIONS_OTHER_GROUP           1076

// Texts page.
#define IDC_TEXTS_PAGES       1101  // the page list is an edit list over this static
#define IDC_TEXTS_HIDE        1074
#define IDC_TEXTS_TITLES      1077
#define IDC_TEXTS_TITLE_LABEL 1061
#define IDC_TEXTS_TITLE       1042  // what replaces the #title macro
#define IDC_TEXTS_DESIGNER    1104
#define IDC_TEXTS_PREVIEW     1109
#define IDC_TEXTS_LIST        1014
#define IDC_TEXTS_USAGE_GROUP 1062
#define IDC_TEXTS_USAGE       1041

// Install information page: INI entries, registry values, strings written into files.
#define IDC_INSTINFO_INI_LABEL        1070
#define IDC_INSTINFO_INI_LIST         1036
#define IDC_INSTINFO_INI_ADD          1132
#define IDC_INSTINFO_INI_EDIT         1133
#define IDC_INSTINFO_INI_REMOVE       1134
#define IDC_INSTINFO_REG_LABEL        1071
#define IDC_INSTINFO_REG_LIST         1037
#define IDC_INSTINFO_REG_ADD          1135
#define IDC_INSTINFO_REG_ADD_EXTERNAL 1138
#define IDC_INSTINFO_REG_EDIT         1136
#define IDC_INSTINFO_REG_REMOVE       1137
#define IDC_INSTINFO_FILE_LABEL       1072
#define IDC_INSTINFO_FILE_LIST        1038
#define IDC_INSTINFO_FILE_ADD         1105
#define IDC_INSTINFO_FILE_EDIT        1106
#define IDC_INSTINFO_FILE_REMOVE      1067

// Uninstall page.
#define IDC_UNINST_FILE_LABEL   1060
#define IDC_UNINST_FILE         1114
#define IDC_UNINST_ICON_LABEL   1061
#define IDC_UNINST_ICON         1064
#define IDC_UNINST_ICON_BROWSE  1105
#define IDC_UNINST_ICON_PREVIEW 1065
#define IDC_UNINST_OPTIONS      1070  // where the uninstaller option sheet sits

// Names of the page kinds in the Texts page's list.
#define IDS_TEXTS_PAGE_WELCOME     1196
#define IDS_TEXTS_PAGE_INFORMATION 1197
#define IDS_TEXTS_PAGE_LICENCE     1291
#define IDS_TEXTS_PAGE_DIRECTORY   1198
#define IDS_TEXTS_PAGE_CONFIRM     1199
#define IDS_TEXTS_PAGE_PROGRESS    1200
#define IDS_TEXTS_PAGE_END         1201
#define IDS_TEXTS_PAGE_MISC        1202
#define IDS_TEXTS_PAGE_BUTTONS     1203
#define IDS_TEXTS_PAGE_VERSIONS    1204
// Column titles of the Files, Install information and uninstaller registry lists.
#define IDS_FILES_COL_FILE          1065
#define IDS_FILES_COL_OPTIONS       1066
#define IDS_INSTINFO_COL_FILE_NAME  1067
#define IDS_INSTINFO_COL_SECTION    1068
#define IDS_INSTINFO_COL_ENTRY      1118
#define IDS_INSTINFO_COL_STRING     1119
#define IDS_INSTINFO_COL_KEY        1210
#define IDS_INSTINFO_COL_VALUE_NAME 1211
#define IDS_INSTINFO_COL_OFFSET     1212
#define IDS_UNOPT_COL_KEYS          1075

// ---- Customisation sheet ------------------------------------------------------------------------------------
#define IDD_CUSTOMIZE_FIRST 504  // help context of its first page; the others follow

// ---- Path-variable menu (">" buttons) ---------------------------------------------------------------------
#define ID_PATHVAR_FIRST 5000
#define ID_PATHVAR_LAST  5028
// The variable commands (popups 7 to 11 of IDR_PAGE_MENUS); 5005-5007 and 5011-5013 are unused.
#define ID_PATHVAR_WINDOWS             5000
#define ID_PATHVAR_SYSTEM              5001
#define ID_PATHVAR_PROGRAM_FILES       5002
#define ID_PATHVAR_INSTALL_DIR         5003
#define ID_PATHVAR_SOURCE_DIR          5004
#define ID_PATHVAR_DATE                5008
#define ID_PATHVAR_START_MENU          5009
#define ID_PATHVAR_STARTUP             5010
#define ID_PATHVAR_COMMON_FILES        5014
#define ID_PATHVAR_MY_DOCUMENTS        5015
#define ID_PATHVAR_APP_DATA            5016
#define ID_PATHVAR_TEMP_DIR            5017
#define ID_PATHVAR_LOCAL_APP_DATA      5018
#define ID_PATHVAR_ALL_USERS_APP_DATA  5019
#define ID_PATHVAR_USER_DIR            5020
#define ID_PATHVAR_ALL_USERS_DIR       5021
#define ID_PATHVAR_QUICK_LAUNCH        5022
#define ID_PATHVAR_ALL_USERS_DOCUMENTS 5023
#define ID_PATHVAR_DESKTOP             5024
#define ID_PATHVAR_ALL_USERS_DESKTOP   5025
#define ID_PATHVAR_YEAR                5026
#define ID_PATHVAR_MONTH               5027
#define ID_PATHVAR_DAY                 5028

// ---- Wizard page dialogs -------------------------------------------------------------------------------------
// The page dialogs are the defaults of every new wizard layout template; their control ids are
// what the setup stub looks for, so they never change.
// Page dialogs (main pane of a page kind), the top row, the button bar and the empty panes.
#define IDD_WIZPAGE_WELCOME     163  // welcome and confirmation pages
#define IDD_WIZPAGE_DIRECTORY   164
#define IDD_WIZPAGE_INFORMATION 3001
#define IDD_WIZPAGE_FINISH      3003
#define IDD_WIZPAGE_VERSIONS    3011
#define IDD_WIZPAGE_INSTALLING  3017
#define IDD_WIZ_BUTTONBAR       3018
#define IDD_WIZ_TOPROW          3019
#define IDD_WIZ_EMPTYPAGE       3021
#define IDD_WIZ_EMPTYBUTTONBAR  20020
#define IDD_WIZPAGE_LICENCE     20027

// Controls of the pages.
#define IDC_WP_TEXT0            1000
#define IDC_WP_TEXT1            1001
#define IDC_WP_TEXT2            1002
#define IDC_WP_TEXT3            1003
#define IDC_WP_DIR_EDIT         1004
#define IDC_WP_DIR_BROWSE       1005
#define IDC_WP_PROGRESS_FILE    1008  // the file being installed
#define IDC_WP_PROGRESS         1009
#define IDC_WP_PROGRESS_PERCENT 1010
#define IDC_WP_PROGRESS_FRAME   1011
#define IDC_WP_FINISH_VIEW      1014
#define IDC_WP_FINISH_RUN       1015
#define IDC_WP_SPACE_NEEDED     1016
#define IDC_WP_SPACE_NEEDED_LBL 1017
#define IDC_WP_SPACE_FREE_LBL   1018
#define IDC_WP_SPACE_FREE       1019
#define IDC_WP_VERSION          1021  // the version buttons, 1021 onwards
#define IDC_WP_VERSION_LAST     1035  // the last one the page layout moves
#define IDC_WP_BACK             1045
#define IDC_WP_TITLE            1046
#define IDC_WP_SUBTITLE         1047

// ---- Strings -----------------------------------------------------------------------------------------------
// Application.
#define IDS_APP_TITLE        57344
#define IDS_OPEN_TITLE       61440
#define IDS_ALL_FILES_FILTER 61442
#define IDS_TOOLBAR_STANDARD 101
#define IDS_TOOLBAR_VERSION  720
#define IDS_CREDITS_FIRST    701  // about box credits, until the first empty string
#define IDS_HELP_PAGE        2037

// Document and files.
#define IDS_EXE_FILTER           1028
#define IDS_TEXT_FILTER          1157
#define IDS_TEMPLATE_FILTER      1262
#define IDS_TEMPLATE_UNTITLED    1263
#define IDS_OLD_FORMAT_OVERWRITE 1313
#define IDS_FILES_ADDED          1256
#define IDS_FILES_REMOVED        1257
#define IDS_DELETE_VERSION       1189
#define IDS_WRONG_VERSION        1230
#define IDS_BAD_ICON_FILE        1265

// Page designer.
#define IDS_EMPTY_TEXT    1095
#define IDS_BITMAP_FILTER 1158
#define IDS_ALIGN_LEFT    1259
#define IDS_ALIGN_RIGHT   1260
#define IDS_ALIGN_CENTRE  1261
#define IDS_COLOR_OTHER   1258  // the colour menu's last item

// Model defaults.
#define IDS_PRESS_ESC            1156
#define IDS_UNINSTALLER_FILE     1149
#define IDS_TEMPLATE_DEFAULT     1187  // also the name of the default version
#define IDS_TEMPLATE_CLASSIC     1329  // classic, without a bitmap
#define IDS_TEMPLATE_CLASSIC_BMP 1330  // classic, with a bitmap

// Build page.
#define IDS_COL_FILE           1086
#define IDS_COL_PACKED         1077
#define IDS_COL_SIZE           1087
#define IDS_COL_RATIO          1078
#define IDS_COMPRESSION_FAST   1337
#define IDS_COMPRESSION_NORMAL 1338
#define IDS_COMPRESSION_MAX    1339
#define IDS_BUILD_BUTTON       1268
#define IDS_CANCEL_BUTTON      1269

// Build.
#define IDS_UNINSTALLER        1009
#define IDS_NOTHING_TO_INSTALL 1106
#define IDS_RESULT_ROW         1151
#define IDS_FILES_ROW          1152
#define IDS_UNCOMPRESSED_ROW   1153
#define IDS_COMPRESSED_ROW     1154
#define IDS_INSTALLER_SIZE_ROW 1155
#define IDS_DISK_HOLDS_FILES   1186
#define IDS_TOO_MANY_VERSIONS  1267
#define IDS_INTERNAL_ERROR     1328
#define IDS_INSERT_DISK        2014
#define IDS_INSERT_DISK_ERROR  2015

// Checks before a build.
#define IDS_ICON_NOT_IN_SOURCES      1074
#define IDS_EMPTY_UNINSTALL_FOLDER   1181
#define IDS_DIFFERENT_FOLDERS        1183
#define IDS_UNINSTALL_FOLDER_DIFFERS 1184
#define IDS_GO_ON_WITH_WARNINGS      1185
#define IDS_CANNOT_BUILD             1248
#define IDS_DUPLICATE_FILES          1249
#define IDS_BAD_ICON_NAME            1279
#define IDS_BAD_ICON_FOLDER          1280
#define IDS_MANY_VERSIONS_NO_WINDOW  1308
#define IDS_NO_WINDOW_NO_DIR         1309
#define IDS_DOWNLOAD_WHEN_SPANNING   1310
#define IDS_DOWNLOAD_WITHOUT_PLACE   1311
#define IDS_MIXED_ALL_USERS          1331

// ---- Strings of our own (texts the program needs beyond the given ones), 4000 on ---------------------
// Build engine: 4000-4099.
#define IDS_TOO_LARGE_FOR_INSTALLER    4000
#define IDS_ENTRY_TOO_LONG             4001
#define IDS_TOO_MANY_ENTRIES           4002
#define IDS_NO_TEMP_FILE               4003
#define IDS_SETUP_DATA_TOO_LARGE       4004
#define IDS_NO_PROGRAM_RESOURCE        4005
#define IDS_NO_SETUP_STUB              4006
#define IDS_SETUP_STUB_DAMAGED         4007
#define IDS_SETUP_DATA_OVER_4GB        4008
#define IDS_UNINSTALLER_NO_MARKER      4009
#define IDS_UNINSTALLER_TOO_MANY_TEXTS 4010
#define IDS_UNINSTALLER_TEXT_TOO_LONG  4011
#define IDS_SOURCE_CHANGED             4012

// ---- Texts of the program's own windows (strings_app.rc), 9860-9899 ---------------------------
// Customisation dialog
#define IDS_CUSTOMIZE_TITLE          9860
#define IDS_CUSTOMIZE_TOOLBAR_TAB    9861
#define IDS_CUSTOMIZE_TOOLS_TAB      9862
#define IDS_BUTTON_OK                9863
#define IDS_BUTTON_CANCEL            9864
#define IDS_BUTTON_HELP              9865
#define IDS_CUSTOMIZE_SHOW_TOOLBAR   9866
#define IDS_CUSTOMIZE_TEXT_LABELS    9867
#define IDS_CUSTOMIZE_COMMANDS       9868
#define IDS_CUSTOMIZE_BUTTONS        9869
#define IDS_CUSTOMIZE_ADD            9870
#define IDS_CUSTOMIZE_REMOVE         9871
#define IDS_CUSTOMIZE_SEPARATOR      9872
#define IDS_CUSTOMIZE_UP             9873
#define IDS_CUSTOMIZE_DOWN           9874
#define IDS_CUSTOMIZE_RESET          9875
#define IDS_CUSTOMIZE_SEPARATOR_ROW  9876  // a separator in the list of toolbar buttons
#define IDS_CUSTOMIZE_MENU_CONTENTS  9877
#define IDS_CUSTOMIZE_NEW            9878
#define IDS_CUSTOMIZE_DELETE         9879
#define IDS_CUSTOMIZE_TOOL_NAME      9880
#define IDS_CUSTOMIZE_TOOL_COMMAND   9881
#define IDS_CUSTOMIZE_TOOL_ARGUMENTS 9882
#define IDS_CUSTOMIZE_NEW_TOOL_NAME  9883
#define IDS_TOOL_WITHOUT_COMMAND     9884  // "%s" the tool's name
// Document: opening, saving, wizard text and template exchange
#define IDS_BACKUP_FAILED         9886  // "%s" the backup file, "%s" why
#define IDS_EXPORT_TEXTS_TITLE    9887
#define IDS_IMPORT_TEXTS_TITLE    9888
#define IDS_EXPORT_TEMPLATE_TITLE 9889
#define IDS_IMPORT_TEMPLATE_TITLE 9890
#define IDS_CANNOT_WRITE_FILE     9891
#define IDS_CANNOT_READ_FILE      9892
// Main window and desktop
#define IDS_READY             9893  // the status bar's idle text
#define IDS_NO_DESKTOP_OPENER 9894  // "%s" the file or folder
#define IDS_PROJECT_FILE_TYPE 9895  // the project files' type on the desktop

// Start-up and the re-scan report when a project opens
#define IDS_USAGE              9101
#define IDS_FOLDER_NOT_READ    9102
#define IDS_RESCAN_CANCELLED   9103
#define IDS_SUBFOLDER_NOT_READ 9104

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

// ---- Files page --------------------------------------------------------------------------------
#define IDD_PAGE_FILES           425
#define IDC_FILES_SUBFOLDERS     1040  // include subfolders
#define IDC_FILES_LIST           1017  // the files of the current version
#define IDC_FILES_FOLDERS        1168  // the source folders (an edit list over this static)
#define IDC_FILES_OPTIONS_GROUP  1057
#define IDC_FILES_OPTIONS        1108  // where the file options sheet sits
#define IDR_PAGE_MENUS           132   // context menus of the pages; popup 0 is the file list's
#define ID_FILES_REFRESH         32782
#define ID_FILES_SELECT_ALL      32799
#define ID_FILES_DESELECT_ALL    32800
#define IDS_FILES_FOLDER_MISSING 2013
#define IDS_EDITLIST_NEW         9400
#define IDS_EDITLIST_DELETE      9401
#define IDS_EDITLIST_UP          9402
#define IDS_EDITLIST_DOWN        9403

// ---- File options sheet ------------------------------------------------------------------------
#define IDD_FILEOPT_ICON     430  // start menu
#define IDD_FILEOPT_SHORTCUT 442
#define IDD_FILEOPT_RUN      20021  // view/run
#define IDD_FILEOPT_WINDOWS  428
#define IDD_FILEOPT_MISC     427
#define IDC_FOPT_VARS        1147  // ">" of the page's path field
#define IDC_FOPT_BROWSE      1099  // "..." of the icon file
#define IDC_FOPT_SHOW        1115  // window state
#define IDC_FOPT_ALL_USERS   1074
// Start menu.
#define IDC_FOPT_ICON_FOLDER 1112
#define IDC_FOPT_ICON_NAME   1113
#define IDC_FOPT_ICON_ARGS   1114
#define IDC_FOPT_ICON_INDEX  1015
#define IDC_FOPT_ICON_FILE   1068
// Shortcut.
#define IDC_FOPT_SC_NAME      1118
#define IDC_FOPT_SC_ARGS      1119
#define IDC_FOPT_SC_ICON_FILE 1120
// View/run.
#define IDC_FOPT_VIEW          1038
#define IDC_FOPT_RUN           1037
#define IDC_FOPT_RUN_ARGS      1078
#define IDC_FOPT_RUN_WAIT      1122
#define IDC_FOPT_RUN_DELETE    1123
#define IDC_FOPT_RUN_ASK       1125
#define IDC_FOPT_RUN_RESTART   1126
#define IDC_FOPT_RUN_CONDITION 1119
// Windows.
#define IDC_FOPT_DEST          1037
#define IDC_FOPT_DEST_PATH     1066
#define IDC_FOPT_KEEP_PATHS    1127
#define IDC_FOPT_SCREEN_SAVER  1125
#define IDC_FOPT_SELF_REGISTER 1126
#define IDC_FOPT_SHARED_COUNT  1122
#define IDC_FOPT_WIN95         1129  // the Windows versions, in flag order: 95 .. Vista/7+
#define IDC_FOPT_WIN98         1130
#define IDC_FOPT_WINME         1131
#define IDC_FOPT_WINNT         1132
#define IDC_FOPT_WIN2000       1133
#define IDC_FOPT_WINXP         1134
#define IDC_FOPT_WINVISTA      1135
// Misc.
#define IDC_FOPT_NO_INSTALL       1124
#define IDC_FOPT_NO_UNINSTALL     1123
#define IDC_FOPT_FOLDER_ONLY      1127
#define IDC_FOPT_KEEP_EXTERNAL    1128
#define IDC_FOPT_DOWNLOAD         1130
#define IDC_FOPT_NO_CANCEL        1132
#define IDC_FOPT_IN_USE           1133
#define IDC_FOPT_SKIP_SAME_NAME   1129
#define IDC_FOPT_SKIP_NEWER       1131
#define IDS_FOPT_DEST_FIRST       1270  // destination kinds 0..7 (no 1274), then 1278 other
#define IDS_FOPT_DEST_OTHER       1278
#define IDS_FOPT_DEST_DOCUMENTS   1340
#define IDS_FOPT_DEST_APPDATA     1341
#define IDS_FOPT_SHOW_NORMAL      1342  // 1342..1344: normal, minimised, maximised
#define IDS_FOPT_TIMING_FIRST     1281  // 1281..1284 both lists, 1285 view, 1286 run
#define IDS_FOPT_TIMING_VIEW_END  1285
#define IDS_FOPT_TIMING_RUN_END   1286
#define IDS_FOPT_ICON_FILTER      1266
#define IDS_FOPT_NOT_IN_SOURCES   1215
#define IDS_FOPT_NOT_REGISTERABLE 1316
#define IDS_FOPT_CONDITION_FIRST  9410  // 9410..9417: run conditions 0..7

// Options, install information, write-operation editors, file association, uninstaller pages.
#define IDD_REG_SOURCE          415
#define IDD_INI_SOURCE          422
#define IDD_INI_INFO            453
#define IDD_REG_INFO            454
#define IDD_FILE_INFO           455
#define IDD_UNOPT_TEXTS         461
#define IDD_UNOPT_KEYS          20022
#define IDD_UNOPT_OPTIONS       20023
#define IDD_FILE_ASSOC          20037
#define IDD_REG_LIST            20038
#define ID_TEXTS_EDIT           32791
#define ID_TEXTS_DEFAULT        32900
#define ID_TEXTS_LANGUAGE_FIRST 32901
#define ID_TEXTS_LANGUAGE_LAST  33099
// String written into a file.
#define IDC_FILEINFO_FILE         1053
#define IDC_FILEINFO_BROWSE       1099
#define IDC_FILEINFO_NUMBER       1048  // the position kinds: a number, a byte pattern, the end
#define IDC_FILEINFO_PATTERN      1049
#define IDC_FILEINFO_APPEND       1050
#define IDC_FILEINFO_POSITION     1051
#define IDC_FILEINFO_VALIDITY     1139
#define IDC_FILEINFO_HINT         1056
#define IDC_FILEINFO_CHECK        3  // looks for the pattern in the file
#define IDC_FILEINFO_INSERT       1114
#define IDC_FILEINFO_NEWLINE      1113
#define IDC_FILEINFO_TEXT         1131
#define IDC_FILEINFO_TEXT_VARS    1147
#define IDS_FILEINFO_NUMBER_HINT  1062
#define IDS_FILEINFO_PATTERN_HINT 1063
#define IDS_FILEINFO_NO_FILE      1064
#define IDS_FILEINFO_NOT_FOUND    1213
#define IDS_FILEINFO_FOUND_AT     1214  // "%d" the offset
#define IDS_FILEINFO_INVALID      1216
#define IDS_FILEINFO_VALID        1217
// INI entry: file, section, entry and string are consecutive.
#define IDC_INIINFO_FILE    1045
#define IDC_INIINFO_SECTION 1046
#define IDC_INIINFO_ENTRY   1047
#define IDC_INIINFO_STRING  1048
#define IDC_INIINFO_VARS    1147
#define IDC_INIINFO_KEEP    1138
// Registry value.
#define IDC_REGINFO_ROOT      1037
#define IDC_REGINFO_KEY       1044
#define IDC_REGINFO_NAME      1048
#define IDC_REGINFO_DATA      1130
#define IDC_REGINFO_DATA_VARS 1147
#define IDC_REGINFO_KEEP      1138
#define IDC_REGINFO_DWORD     1139
#define IDC_REGINFO_DELETE    1140
// File association, and the list of the registry keys it adds.
#define IDC_ASSOC_EXT          1088
#define IDC_ASSOC_TYPE         1089
#define IDC_ASSOC_PROGRAM      1049
#define IDC_ASSOC_PROGRAM_VARS 1147
#define IDC_ASSOC_OPTIONS      1114
#define IDC_ASSOC_ICON         1050
#define IDC_ASSOC_ICON_VARS    1148
#define IDC_ASSOC_ICON_INDEX   1051
#define IDC_REGLIST_KEYS       1036
// Uninstaller options.
#define IDC_UNOPT_START_FOLDER     1115
#define IDC_UNOPT_SHORTCUT         1116
#define IDC_UNOPT_ALL_USERS        1075
#define IDC_UNOPT_CONTROL_PANEL    1121
#define IDC_UNOPT_ADD_TO_EXISTING  1074
#define IDC_UNOPT_RUN_BEFORE       1152
#define IDC_UNOPT_RUN_BROWSE       1099
#define IDC_UNOPT_WAIT             1122
#define IDC_UNOPT_URL_AFTER        1153
#define IDC_UNOPT_OTHER_FILES      1151
#define IDC_UNOPT_OTHER_FILES_VARS 1147
// Uninstaller texts.
#define IDC_UNOPT_TEXT_LIST        1014
#define IDC_UNOPT_TEXT_USAGE_GROUP 1062
#define IDC_UNOPT_TEXT_USAGE       1041
// Uninstaller registry keys.
#define IDC_UNOPT_KEY_LIST   1015
#define IDC_UNOPT_KEY_ADD    1099
#define IDC_UNOPT_KEY_EDIT   1100
#define IDC_UNOPT_KEY_REMOVE 1101

// ---- New-project wizard ------------------------------------------------------------------------------
// Its fifteen pages in wizard order; every page paints the side picture in static 1011.
#define IDD_NEWWIZ_WELCOME      410
#define IDD_NEWWIZ_SOURCE       411
#define IDD_NEWWIZ_TITLE        412
#define IDD_NEWWIZ_VERSION_NAME 20028
#define IDD_NEWWIZ_WINDOW       413
#define IDD_NEWWIZ_BITMAP       414
#define IDD_NEWWIZ_TEMPLATE     419
#define IDD_NEWWIZ_INFO         429
#define IDD_NEWWIZ_LICENCE      20030
#define IDD_NEWWIZ_INSTALL_DIR  418
#define IDD_NEWWIZ_ICONS        441
#define IDD_NEWWIZ_END_OPTIONS  444
#define IDD_NEWWIZ_UNINSTALL    440
#define IDD_NEWWIZ_NEXT_VERSION 20029
#define IDD_NEWWIZ_END          420
#define IDB_NEWWIZ_HEADER       156  // 8-bit, 96 x 240
#define IDB_NEWWIZ_WINDOW       155  // the small window of the Window page's sketch
#define IDC_NEWWIZ_HEADER       1011
#define IDC_NEWWIZ_PREVIEW      1109
// Welcome, source folder, title and language, version name.
#define IDC_NEWWIZ_STOP          1074  // stop using this wizard
#define IDC_NEWWIZ_SOURCE        1018
#define IDC_NEWWIZ_SOURCE_BROWSE 1019
#define IDC_NEWWIZ_SUBFOLDERS    1040
#define IDC_NEWWIZ_LANGUAGE      1037
#define IDC_NEWWIZ_TITLE         1042
#define IDC_NEWWIZ_VERSION_NAME  1184
// Window, background picture, wizard template.
#define IDC_NEWWIZ_KIND_SMALL     1071  // 1071 + window kind
#define IDC_NEWWIZ_KIND_FULL      1072
#define IDC_NEWWIZ_KIND_NONE      1073
#define IDC_NEWWIZ_SKETCH         1088
#define IDC_NEWWIZ_COLOR1         1100
#define IDC_NEWWIZ_COLOR2         1101
#define IDC_NEWWIZ_COLOR_TO       1172
#define IDC_NEWWIZ_GRADIENT       1121
#define IDC_NEWWIZ_BKGND_TEXT     1022
#define IDC_NEWWIZ_PICTURE        1020
#define IDC_NEWWIZ_PICTURE_BROWSE 1016
#define IDC_NEWWIZ_STRETCH        1124
#define IDC_NEWWIZ_TILE           1180
#define IDC_NEWWIZ_HALIGN         1037
#define IDC_NEWWIZ_VALIGN         1055
#define IDC_NEWWIZ_TEMPLATES      1081
#define IDC_NEWWIZ_LEFT_BMP       1067
#define IDC_NEWWIZ_LEFT_BROWSE    1106
#define IDC_NEWWIZ_LEFT_PREVIEW   1095
#define IDC_NEWWIZ_TOP_BMP        1185
#define IDC_NEWWIZ_TOP_BROWSE     1107
#define IDC_NEWWIZ_TOP_PREVIEW    1110
// Information, licence, install directory, icons, end-page actions, uninstaller, next version, end.
#define IDC_NEWWIZ_TEXT           1043
#define IDC_NEWWIZ_INSTALL_DIR    1019
#define IDC_NEWWIZ_DIR_VARS       1147
#define IDC_NEWWIZ_DIR_REGISTRY   1076
#define IDC_NEWWIZ_DIR_INI        1077
#define IDC_NEWWIZ_ICON_FILE      1118
#define IDC_NEWWIZ_ICON_BROWSE    1099
#define IDC_NEWWIZ_ICON_NAME      1116
#define IDC_NEWWIZ_DESKTOP        1074
#define IDC_NEWWIZ_DESKTOP_ICON   1119
#define IDC_NEWWIZ_DESKTOP_BROWSE 1080
#define IDC_NEWWIZ_VIEW_DOC       1122
#define IDC_NEWWIZ_VIEW_BROWSE    1099
#define IDC_NEWWIZ_RUN_PROGRAM    1119
#define IDC_NEWWIZ_RUN_BROWSE     1100
#define IDC_NEWWIZ_UNINSTALLER    1074
#define IDC_NEWWIZ_OTHER_VERSION  1099
#define IDC_NEWWIZ_NO_BUILD       1074
#define IDC_NEWWIZ_FILE_NOTE      1125  // why Next is off for a named file
// Strings.
#define IDS_DEFAULT_LANGUAGE 1107  // "简体中文"
#define IDS_VERSION_NUMBER   1188  // "版本 %d"
#define IDS_NEWWIZ_BACK      9600
#define IDS_NEWWIZ_NEXT      9601
#define IDS_NEWWIZ_FINISH    9602
#define IDS_NEWWIZ_CANCEL    9603
#define IDS_NEWWIZ_HELP      9604

// ---- Window page, window option sheet, screen resolution --------------------------------------------
#define IDD_WINOPT_COLOR          20024
#define IDD_WINOPT_BITMAP         20026
#define IDD_RESOLUTION            436
#define IDI_SETUP                 800  // the installer's own icon, shown when the project has none
#define IDS_COL_RESOLUTION        1252
#define IDS_COL_BITMAP            1253
#define IDS_BAD_PICTURE_FILE      1254
#define IDS_RESOLUTION_CUSTOM     1255
#define IDS_ALIGN_TOP             9504
#define IDS_ALIGN_BOTTOM          9505
#define IDS_RESOLUTION_NOT_NUMBER 9506
// Background colours and text.
#define IDC_WINOPT_COLOR1       1100
#define IDC_WINOPT_GRADIENT     1121
#define IDC_WINOPT_COLOR2       1101
#define IDC_WINOPT_TEXT         1022
#define IDC_WINOPT_FONT_NAME    1023
#define IDC_WINOPT_FONT_BROWSE  1024
#define IDC_WINOPT_TEXT_RIGHT   1122
#define IDC_WINOPT_TEXT_COLOR   1102
#define IDC_WINOPT_SHADOW_COLOR 1103
// Background pictures; the placement controls (stretch to vertical alignment) have the same ids on
// the new-project wizard's picture page.
#define IDC_WINOPT_PICTURES 1173
#define IDC_WINOPT_ADD      1099
#define IDC_WINOPT_CHANGE   1102
#define IDC_WINOPT_DELETE   1103
#define IDC_WINOPT_STRETCH  1124
#define IDC_WINOPT_TILE     1180
#define IDC_WINOPT_HALIGN   1037
#define IDC_WINOPT_VALIGN   1055
// Screen resolution.
#define IDC_RES_LIST   1182
#define IDC_RES_WIDTH  1183
#define IDC_RES_HEIGHT 1184

// ---- New-project wizard: applying the answers, the setup pages (9650-9699 of our own) ----------
#define IDS_WIZ_UNINSTALL_SHORTCUT     1150  // "卸载 %s"
#define IDS_WIZ_VIEW_CAPTION           1166  // finish page: view button caption
#define IDS_WIZ_RUN_CAPTION            1167  // finish page: run box caption
#define IDS_WIZ_ALL_FILES_FILTER       1168  // "所有文件 (*.*)|*.*||"
#define IDS_WIZ_UNAPPLIED              9650
#define IDS_WIZ_UNAPPLIED_ICON         9651
#define IDS_WIZ_UNAPPLIED_DESKTOP_ICON 9652
#define IDS_WIZ_UNAPPLIED_VIEW         9653
#define IDS_WIZ_UNAPPLIED_RUN          9654
#define IDS_WIZ_FOLDER_NOT_READ        9655
#define IDS_WIZ_SCAN_CANCELLED         9656
#define IDS_WIZ_UNAPPLIED_VERSION      9657
#define IDS_WIZ_NOT_SCANNED            9658
// ---- Stored and built fields named in errors, and their limits (9800-9899) ------------------------
#define IDS_FIELD_FILE                   9800
#define IDS_FIELD_POSITION               9801
#define IDS_FIELD_TEXT                   9802
#define IDS_FIELD_INI_FILE               9803
#define IDS_FIELD_INI_SECTION            9804
#define IDS_FIELD_INI_ENTRY              9805
#define IDS_FIELD_INI_STRING             9806
#define IDS_FIELD_REG_KEY                9807
#define IDS_FIELD_REG_VALUE_NAME         9808
#define IDS_FIELD_REG_DATA               9809
#define IDS_TOO_MANY_LIST_ITEMS          9810
#define IDS_FOLDERS_GROUPS_MISMATCH      9811
#define IDS_TOO_MANY_FOLDERS             9812
#define IDS_FIELD_VERSION_NAME           9813
#define IDS_FIELD_PRODUCT_TITLE          9814
#define IDS_FIELD_UNINSTALL_FILE         9815
#define IDS_FIELD_UNINSTALL_FOLDER       9816
#define IDS_FIELD_UNINSTALL_SHORTCUT     9817
#define IDS_FIELD_UNINSTALL_OTHER_FILES  9818
#define IDS_FIELD_UNINSTALL_REG_KEYS     9819
#define IDS_FIELD_RUN_BEFORE_UNINSTALL   9820
#define IDS_FIELD_URL_AFTER_UNINSTALL    9821
#define IDS_FIELD_INSTALL_DIR            9822
#define IDS_FIELD_DIR_SOURCE_KEY         9823
#define IDS_FIELD_DIR_SOURCE_VALUE       9824
#define IDS_FIELD_DIR_SOURCE_INI_FILE    9825
#define IDS_FIELD_DIR_SOURCE_INI_SECTION 9826
#define IDS_FIELD_DIR_SOURCE_INI_ENTRY   9827
#define IDS_FIELD_FILE_NAME              9828
#define IDS_FIELD_START_MENU_FOLDER      9829
#define IDS_FIELD_START_MENU_NAME        9830
#define IDS_FIELD_START_MENU_ARGS        9831
#define IDS_FIELD_ICON_FILE              9832
#define IDS_FIELD_SHORTCUT_NAME          9833
#define IDS_FIELD_SHORTCUT_ARGS          9834
#define IDS_FIELD_SHORTCUT_ICON          9835
#define IDS_FIELD_CUSTOM_DEST            9836
#define IDS_FIELD_COMMAND_LINE           9837
#define IDS_TOO_MANY_VERSIONS_TO_SAVE    9838
#define IDS_FIELD_BACKGROUND_TEXT        9839
#define IDS_FIELD_SKIP_REG_KEY           9840
#define IDS_FIELD_REQUIRED_FILE          9841
#define IDS_FIELD_DOWNLOAD_FOLDER        9842
#define IDS_FIELD_DOWNLOAD_URL           9843
#define IDS_FIELD_WIZARD_TEXT            9844
#define IDS_FIELD_TEXT_FILE              9845
#define IDS_SETUP_DATA_TOO_BIG           9846
#define IDS_TOO_MANY_PAGE_CONTROLS       9847
#define IDS_TOO_MANY_ITEMS               9848
#define IDS_FIELD_WIZARD_TEXT_ITEM       9849
#define IDS_TOO_MANY_WIZARD_PAGES        9850
#define IDS_UNINSTALL_REG_KEY_TOO_LONG   9851
#define IDS_FIELD_UNINSTALLER_TEXT       9852
#define IDS_TEMPLATE_DAMAGED             9853  // "%s" the template or project file
// Desktop integration: the runner of Windows programs in the preferences, the about box's web
// button, the desktop's own tools (ids 9700-9749).
#define IDS_TEXTS_UNTITLED     1007
#define IDS_ABOUT_LINK_CAPTION 9700
#define IDS_TOOL_FILE_MANAGER  9702
#define IDS_TOOL_TEXT_EDITOR   9703
#define IDC_PREF_RUNNER        9740
#define IDC_PREF_RUNNER_BROWSE 9741
