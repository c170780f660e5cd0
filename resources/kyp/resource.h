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
