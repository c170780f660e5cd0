// Ids of the installation wizard's page dialogs and of their controls. The page dialogs are the
// defaults of every new wizard layout template; their control ids are what the setup stub
// looks for, so they never change.
#pragma once

// Page dialogs (main pane of a page kind), the top row, the button bar and the empty panes.
#define IDD_WIZPAGE_WELCOME      163    // welcome and confirmation pages
#define IDD_WIZPAGE_DIRECTORY    164
#define IDD_WIZPAGE_INFORMATION  3001
#define IDD_WIZPAGE_FINISH       3003
#define IDD_WIZPAGE_VERSIONS     3011
#define IDD_WIZPAGE_INSTALLING   3017
#define IDD_WIZ_BUTTONBAR        3018
#define IDD_WIZ_TOPROW           3019
#define IDD_WIZ_EMPTYPAGE        3021
#define IDD_WIZ_EMPTYBUTTONBAR   20020
#define IDD_WIZPAGE_LICENCE      20027

// Controls of the pages.
#define IDC_WP_TEXT0             1000
#define IDC_WP_TEXT1             1001
#define IDC_WP_TEXT2             1002
#define IDC_WP_TEXT3             1003
#define IDC_WP_DIR_EDIT          1004
#define IDC_WP_DIR_BROWSE        1005
#define IDC_WP_PROGRESS_FILE     1008    // the file being installed
#define IDC_WP_PROGRESS          1009
#define IDC_WP_PROGRESS_PERCENT  1010
#define IDC_WP_PROGRESS_FRAME    1011
#define IDC_WP_FINISH_VIEW       1014
#define IDC_WP_FINISH_RUN        1015
#define IDC_WP_SPACE_NEEDED      1016
#define IDC_WP_SPACE_NEEDED_LBL  1017
#define IDC_WP_SPACE_FREE_LBL    1018
#define IDC_WP_SPACE_FREE        1019
#define IDC_WP_VERSION           1021
#define IDC_WP_BACK              1045
#define IDC_WP_TITLE             1046
#define IDC_WP_SUBTITLE          1047
