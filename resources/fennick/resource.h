// Ids of Fennick's resources (dialogs, controls, menus, commands, strings, carried data) for the
// resource scripts and the code. Each dialog has its block: its id, then its controls.
#pragma once

#include "resources/shared_ids.h"

// ---- What Fennick carries (patch/stubs) -------------------------------------------------------
#define IDR_APPLIER             500  // the patch applier
#define IDR_APPLIER_DIALOGS     502  // its dialog set
#define IDR_APPLIER_DIALOGS_BMP 503  // its dialog set laid out for the wizard picture

// ---- Strings -----------------------------------------------------------------------------------
// Application.
#define IDS_CREDITS_FIRST 9001  // about box credits, until the first empty string

// Report actions (add, delete and update are shared).
#define IDS_ACTION_NONE       1080
#define IDS_ACTION_NOT_FOUND  1085
#define IDS_ACTION_UNREADABLE 3129  // a file that is there but cannot be read
#define IDS_BUILD_STOPPED     3170  // the last row of a build that was stopped

// Zones of a file.
#define IDS_ZONE_FILE_NOT_FOUND  1088
#define IDS_ZONE_NOT_FOUND       1089
#define IDS_ZONE_OFFSET_TOO_HIGH 1090
#define IDS_ZONE_TOO_LARGE       1091
#define IDS_ZONE_OFFSET          1139
#define IDS_ZONE_NO_PATTERN      1161

// Files and messages of the window.
#define IDS_UNTITLED_TEXTS  1007
#define IDS_TEXT_FILTER     1141
#define IDS_EXE_FILTER      1143
#define IDS_NO_OLD_VERSIONS 1144
#define IDS_NO_FOLDER       2013

// Build.
#define IDS_NO_PATCH_WRITTEN  1106
#define IDS_RESULTS           1134
#define IDS_FILE_COUNT        1135
#define IDS_TOTAL_SIZE        1136
#define IDS_TOTAL_PACKED      1137
#define IDS_PATCH_SIZE        1138
#define IDS_PRESS_ESC         1140
#define IDS_INSERT_DISK       1150
#define IDS_INSERT_DISK_ERROR 1151
#define IDS_DISK_HOLDS_FILES  1153
#define IDS_COMPRESS_ERROR    1160  // the deflate-variant compressor could not finish

// Program: document template, main menu, accelerators, toolbar, icons and bitmaps
#define IDR_MAINFRAME               128
#define IDR_CONTEXT_MENUS           140
#define IDI_FENNICK                 128
#define IDI_OPTIONS_PREVIEW         173
#define IDB_TOOLBAR                 170
#define IDB_DROPDOWN_ARROW          143
#define IDB_DROPDOWN_ARROW_DISABLED 144
#define IDB_CREDITS_BACKGROUND      9002

// Commands of the main menu and the toolbar
#define ID_FILE_PREFERENCES  3041
#define ID_FILE_EXPORT_TEXTS 3042
#define ID_FILE_IMPORT_TEXTS 3043
#define ID_TOOLS_TEST_WIZARD 3044
#define ID_TOOLS_BUILD       3045

// Commands of the context menus (menu 140)
#define ID_FILES_SELECT_ALL       3001
#define ID_FILES_SELECT_NONE      3002
#define ID_FILES_DIR_NORMAL       3003
#define ID_FILES_DIR_WINDOWS      3004
#define ID_FILES_DIR_SYSTEM       3005
#define ID_FILES_MISSING_IGNORE   3010
#define ID_FILES_MISSING_INSTALL  3011
#define ID_FILES_MISSING_FATAL    3012
#define ID_FILES_UNKNOWN_FATAL    3020
#define ID_FILES_UNKNOWN_IGNORE   3021
#define ID_FILES_UNKNOWN_ASK      3022
#define ID_FILES_UNKNOWN_INSTALL  3023
#define ID_FILES_REFRESH          3030
#define ID_OLDDIRS_ADD            3031
#define ID_OLDDIRS_EDIT           3032
#define ID_OLDDIRS_REMOVE         3033
#define ID_ZONES_ADD              3034
#define ID_ZONES_EDIT             3035
#define ID_ZONES_DELETE           3036
#define ID_OUTPUT_CLEAR           3037
#define ID_FILES_DELETE_INSTALLED 3038
#define ID_TEXTS_EDIT             3039
#define ID_TEXTS_DEFAULT          3040
#define ID_INSTALLDIR_WINDOWS     5000
#define ID_INSTALLDIR_SYSTEM      5001
#define ID_INSTALLDIR_PROGRAMS    5002

// About box (dialog 100)
#define IDD_ABOUTBOX           100
#define IDC_ABOUT_CREDITS      1000
#define IDC_ABOUT_CREDITS_TEXT 1113

// Settings pages: options (131), wizard texts (132), build (136), files (160)
#define IDD_OPTIONS_PAGE 131
#define IDD_TEXTS_PAGE   132
#define IDD_BUILD_PAGE   136
#define IDD_FILES_PAGE   160

// Files page (dialog 160)
#define IDC_FILES_LIST           1017
#define IDC_FILES_NEW_DIR        1018
#define IDC_FILES_NEW_DIR_BROWSE 1019
#define IDC_FILES_OLD_DIRS       1029
#define IDC_FILES_SUBDIRS        1040
#define IDC_FILES_OPTIONS_FRAME  1057
#define IDC_FILES_OLD_DIRS_LABEL 1065
#define IDC_FILES_NEW_DIR_LABEL  1066
#define IDC_FILES_OPTIONS_PLACE  1108
#define IDS_FILES_COL_FILE       1065  // the file list's column titles
#define IDS_FILES_COL_OPTIONS    1066

// Wizard texts page (dialog 132)
#define IDC_TEXTS_GROUP       1009
#define IDC_TEXTS_LIST        1014
#define IDC_TEXTS_USAGE       1041
#define IDC_TEXTS_TITLE       1042
#define IDC_TEXTS_USAGE_FRAME 1062
#define IDC_TEXTS_PREVIEW     1109

// Options page (dialog 131)
#define IDC_OPT_WIZARD_BITMAP        1015
#define IDC_OPT_WIZARD_BITMAP_BROWSE 1016
#define IDC_OPT_INSTALL_DIR          1019
#define IDC_OPT_PATTERN              1020
#define IDC_OPT_PATTERN_BROWSE       1021
#define IDC_OPT_BACKGROUND_TITLE     1022
#define IDC_OPT_FONT_NAME            1023
#define IDC_OPT_FONT_BROWSE          1024
#define IDC_OPT_ICON                 1025
#define IDC_OPT_ICON_BROWSE          1026
#define IDC_OPT_REG_ROOT             1037
#define IDC_OPT_REG_KEY              1044
#define IDC_OPT_INI_FILE             1045
#define IDC_OPT_INI_SECTION          1046
#define IDC_OPT_INI_ENTRY            1047
#define IDC_OPT_REG_VALUE            1048
#define IDC_OPT_STYLE_SMALL          1071
#define IDC_OPT_STYLE_FULL           1072
#define IDC_OPT_AS_ADMIN             1074
#define IDC_OPT_PREVIEW              1109
#define IDC_OPT_ICON_PREVIEW         1116
#define IDC_OPT_DIR_READONLY         1117
#define IDC_OPT_DIR_MACROS           1147

// Build page (dialog 136)
#define IDC_BUILD_BUILD    1035
#define IDC_BUILD_REPORT   1036
#define IDC_BUILD_SMALLEST 1050
#define IDC_BUILD_FASTEST  1051

// Preferences (dialog 153)
#define IDD_PREFERENCES           153
#define IDC_PREFS_COLOR_REMOVED   1077
#define IDC_PREFS_COLOR_ADDED     1078
#define IDC_PREFS_SHOW_RATIO      1079
#define IDC_PREFS_SHOW_PACKED     1080
#define IDC_PREFS_SHOW_ORIGINAL   1081
#define IDC_PREFS_COLOR_COMMON    1082
#define IDC_PREFS_WIZARD          1084
#define IDC_PREFS_RUNNER          2940  // the runner of Windows programs (ids 2900-2949)
#define IDC_PREFS_RUNNER_BROWSE   2941
#define IDS_DEFAULT_COLOR_REMOVED 2004  // the colours' defaults
#define IDS_DEFAULT_COLOR_ADDED   2005
#define IDS_DEFAULT_COLOR_COMMON  2006

// Strings of the program
#define IDS_NO_TEMP_FILE    2100
#define IDS_SETTINGS_FILTER 2101
#define IDS_OPEN_TITLE      2102
#define IDS_READY           2103
#define IDS_SETTINGS_TYPE   2104
#define IDS_USAGE           2105

// The Files page and the build: a new-version folder without files
#define IDS_NEW_DIR_EMPTY 2110

// An icon file that cannot be used by a build (the same ids in both programs' tables: shared code
// shows them)

// The wizard options page and the new-settings wizard
#define IDS_LANGUAGE_BUILTIN 1107  // the built-in language of the wizard texts
#define IDS_BITMAP_FILTER    1142

// New-settings wizard: its eight pages, the install-directory source dialogs, its pictures and
// the frame's buttons
#define IDD_WIZ_WELCOME        142
#define IDD_WIZ_DIRS           143
#define IDD_WIZ_TITLE          144
#define IDD_WIZ_WINDOW         145
#define IDD_WIZ_BITMAP         146
#define IDD_REG_SOURCE         147
#define IDD_WIZ_INSTALL_DIR    150
#define IDD_WIZ_END            152
#define IDD_INI_SOURCE         154
#define IDD_WIZ_INFO           167
#define IDB_WIZ_STYLE          145
#define IDB_WIZ_BANNER         166
#define IDC_WIZ_BANNER         1011
#define IDC_WIZ_NEW_DIR        1018
#define IDC_WIZ_NEW_DIR_BROWSE 1019
#define IDC_WIZ_INSTALL_DIR    1019
#define IDC_WIZ_PATTERN_LABEL  1087
#define IDC_WIZ_SMALL_PREVIEW  1088
#define IDC_WIZ_FULL_PREVIEW   1089
#define IDC_WIZ_OLD_DIR        1069
#define IDC_WIZ_OLD_DIR_BROWSE 1070
#define IDC_WIZ_STOP           1074
#define IDC_WIZ_NO_BUILD       1074
#define IDC_WIZ_REGISTRY       1076
#define IDC_WIZ_INI            1077
#define IDC_WIZ_PRODUCT_TITLE  1042
#define IDC_WIZ_LANGUAGE       1037
#define IDC_WIZ_INFO_TEXT      1043
#define IDC_WIZ_PREVIEW        1109
#define IDS_WIZ_BACK           2800
#define IDS_WIZ_NEXT           2801
#define IDS_WIZ_FINISH         2802
#define IDS_WIZ_CANCEL         2803
#define IDS_WIZ_OLD_DIR_TITLE  2804
#define IDS_WIZ_NEW_DIR_TITLE  2805

// ---- File options sheet of the Files page and the excluded-zone dialog (fileopts.rc) -----------
// General page (dialog 162): what the patch does when a file is missing, of unknown version or
// (removed files) still installed.
#define IDD_PFILE_USUAL           162
#define IDC_PFILE_MISSING         1025
#define IDC_PFILE_UNKNOWN         1026
#define IDC_PFILE_INSTALLED       1027
#define IDC_PFILE_MISSING_LABEL   1059
#define IDC_PFILE_UNKNOWN_LABEL   1060
#define IDC_PFILE_INSTALLED_LABEL 1062
#define IDC_PFILE_SUBDIR          1112
// Advanced page (dialog 164): where the installed file is looked for, excluded zones.
#define IDD_PFILE_ADV         164
#define IDC_PFILE_ZONES       1036
#define IDC_PFILE_ZONES_LABEL 1061
#define IDC_PFILE_IN_WINDOWS  1074
#define IDC_PFILE_IN_SYSTEM   1075
#define IDC_PFILE_ZONE_ADD    1110
#define IDC_PFILE_ZONE_REMOVE 1111
// Excluded-zone dialog (137).
#define IDD_EXCLUDED_ZONE   137
#define IDC_ZONE_CHECK      3
#define IDC_ZONE_BY_OFFSET  1048
#define IDC_ZONE_BY_PATTERN 1049
#define IDC_ZONE_START      1051
#define IDC_ZONE_SIZE       1053
#define IDC_ZONE_HINT       1056
#define IDC_ZONE_COPY       1068
// Their strings: hints and zone list columns, then the items of the three option lists in
// value order.
#define IDS_ZONE_HINT_NUMBER      1062
#define IDS_ZONE_HINT_PATTERN     1063
#define IDS_ZONE_COL_START        1067
#define IDS_ZONE_COL_SIZE         1068
#define IDS_PFILE_MISSING_FIRST   2700  // 3 items
#define IDS_PFILE_UNKNOWN_FIRST   2703  // 4 items
#define IDS_PFILE_INSTALLED_FIRST 2707  // 2 items
// ---- Stored and built fields named in errors, and their limits (3100-3199) ------------------------
#define IDS_BLOCK_OVER_4GB_WRITE     3100
#define IDS_FIELD_ZONE               3101
#define IDS_ZONE_TEXT_TOO_LONG       3102
#define IDS_FIELD_FILE_NAME          3103
#define IDS_FIELD_MEDIA_SUBDIR       3104
#define IDS_FILE_OVER_4GB            3105
#define IDS_NO_APPLIER               3106
#define IDS_FILE_ENTRY_TOO_LONG      3107
#define IDS_FIELD_NEW_DIR            3108
#define IDS_FIELD_PRODUCT_NAME       3109
#define IDS_FIELD_WIZARD_TEXT        3110
#define IDS_FIELD_WIZARD_BITMAP      3111
#define IDS_FIELD_BACKGROUND_PATTERN 3112
#define IDS_FIELD_BACKGROUND_TITLE   3113
#define IDS_FIELD_ICON               3114
#define IDS_FIELD_INSTALL_DIR        3115
#define IDS_FIELD_REG_KEY            3116
#define IDS_FIELD_REG_VALUE          3117
#define IDS_FIELD_INI_FILE           3118
#define IDS_FIELD_INI_SECTION        3119
#define IDS_FIELD_INI_ENTRY          3120
#define IDS_FIELD_OUTPUT_FILE        3121
#define IDS_FIELD_OLD_DIRS           3122
#define IDS_DATA_OVER_4GB            3123
#define IDS_COMPARE_CANCELLED        3124  // a comparison stopped with Esc; the list is kept
#define IDS_NO_OUTPUT_FILE           3125  // a batch build of settings without an output file
#define IDS_INTERNAL_ERROR           3126  // a build ended by an error that is not the program's own
#define IDS_SOURCE_CHANGED           3128  // a new-version file changed while the build read it
// ---- Titles of the program's own dialogs (3130-3169) ----------------------------------------------
#define IDS_EXPORT_TEXTS_TITLE 3130
#define IDS_IMPORT_TEXTS_TITLE 3131

// Wizard texts page: the combo's group names, and the text edit dialog (dialog 155)
#define IDS_TEXT_GROUP_FIRST 2600  // 2600..2607: groups 0..7
#define IDS_EMPTY_LINE       1095  // "<无>", shown for an empty line
#define IDD_EDIT_TEXT        155
#define IDC_ET_TEXT          1091
