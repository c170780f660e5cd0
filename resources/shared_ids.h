// Ids both programs share: the framework's command and string ids, and the string ids both string
// tables hold with the same meaning, for the code both programs run (common/, platform/).
#pragma once

// Framework commands (menus, accelerators, toolbar buttons).
#define ID_FILE_NEW              57600
#define ID_FILE_OPEN             57601
#define ID_FILE_SAVE             57603
#define ID_FILE_SAVE_AS          57604
#define ID_FILE_MRU_FIRST        57616
#define ID_APP_ABOUT             57664
#define ID_APP_EXIT              57665
#define ID_HELP                  57670   // the Help button of every dialog, and F1
#define ID_VIEW_TOOLBAR          59392
#define ID_VIEW_STATUS_BAR       59393

// Strings both tables hold.
#define IDS_DEFAULT_PRODUCT      1054    // "我的产品"
#define IDS_ASK_STOP             1076    // do you want to stop?
#define IDS_ACTION_ADD           1081    // report action of an added file
#define IDS_COMPRESSION_FAILED   1109    // internal compression error
#define IDS_CHOOSE_FOLDER        9020    // folder picker's default title
#define IDS_ICON_NOT_USED        3900    // an icon file a build cannot use ("%s" the file, "%s" why)
#define IDS_ICON_NOT_AN_ICON     3901
#define IDS_ICON_CANNOT_APPLY    3902
