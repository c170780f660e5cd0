// Ids both programs share: the framework's command and string ids, and the string ids both string
// tables hold with the same meaning, for the code both programs run (common/, platform/).
#pragma once

// Framework commands (menus, accelerators, toolbar buttons).
#define ID_FILE_NEW        57600
#define ID_FILE_OPEN       57601
#define ID_FILE_SAVE       57603
#define ID_FILE_SAVE_AS    57604
#define ID_FILE_MRU_FIRST  57616
#define ID_APP_ABOUT       57664
#define ID_APP_EXIT        57665
#define ID_HELP            57670  // the Help button of every dialog, and F1
#define ID_VIEW_TOOLBAR    59392
#define ID_VIEW_STATUS_BAR 59393

// The install-directory source dialogs both programs carry (common/ui/instdirsrc): an INI entry
// and a registry value.
#define IDC_SRC_INI_FILE    1045
#define IDC_SRC_INI_SECTION 1046
#define IDC_SRC_INI_ENTRY   1047
#define IDC_SRC_REG_ROOT    1037
#define IDC_SRC_REG_KEY     1044
#define IDC_SRC_REG_VALUE   1048

// Strings both tables hold.
#define IDS_DEFAULT_PRODUCT     1054  // "我的产品"
#define IDS_ASK_STOP            1076  // do you want to stop?
#define IDS_ACTION_ADD          1081  // report action of an added file
#define IDS_ACTION_DELETE       1082  // ... of a deleted file
#define IDS_ACTION_UPDATE       1083  // ... of an updated file
#define IDS_COMPRESSION_FAILED  1109  // internal compression error
#define IDS_CHOOSE_FOLDER       9020  // folder picker's default title
#define IDS_DEFAULT_WIZARD      2000  // the preferences' defaults
#define IDS_DEFAULT_SHOW_RATIO  2001
#define IDS_DEFAULT_SHOW_PACKED 2002
#define IDS_DEFAULT_SHOW_SIZE   2003
#define IDS_TEXTS_COL_TEXT      1069  // the wizard text lists' column title
#define IDS_ICON_NOT_USED       3900  // an icon file a build cannot use ("%s" the file, "%s" why)
#define IDS_ICON_NOT_AN_ICON    3901
#define IDS_ICON_CANNOT_APPLY   3902

// Strings of platform/ and common/ texts (file errors, text encoding, stored fields), 9900-9999;
// their texts are in resources/shared_strings.rc, which both string tables include.
#define IDS_FILE_UNKNOWN               9900
#define IDS_FILEERR_NONE               9901
#define IDS_FILEERR_NOT_FOUND          9902
#define IDS_FILEERR_BAD_PATH           9903
#define IDS_FILEERR_TOO_MANY_OPEN      9904
#define IDS_FILEERR_ACCESS_DENIED      9905
#define IDS_FILEERR_INVALID_FILE       9906
#define IDS_FILEERR_REMOVE_CURRENT_DIR 9907
#define IDS_FILEERR_DIRECTORY_FULL     9908
#define IDS_FILEERR_BAD_SEEK           9909
#define IDS_FILEERR_HARD_IO            9910
#define IDS_FILEERR_SHARING            9911
#define IDS_FILEERR_LOCK               9912
#define IDS_FILEERR_DISK_FULL          9913
#define IDS_FILEERR_END_OF_FILE        9914
#define IDS_FILEERR_GENERIC            9915
#define IDS_FIELD_FONT_NAME            9916
#define IDS_FONT_NAME_TOO_LONG         9917
#define IDS_TEXT_TOO_LONG_TO_SAVE      9918
#define IDS_DATA_TOO_LONG_TO_SAVE      9919
#define IDS_FIELD_PATH                 9920
#define IDS_CANNOT_ENCODE              9921
#define IDS_CANNOT_ENCODE_FIELD        9922
#define IDS_TEXT_NOT_CP936             9923
#define IDS_FILE_TEXT_NOT_CP936        9924
#define IDS_BLOCK_OVER_4GB             9925
#define IDS_FILEERR_IS_FOLDER          9926  // "%s" the folder
#define IDS_STOPPED_BY_SIGNAL          9927  // "%s" the signal's name

// System error texts (SystemErrorText) and the file-size limit, 9980-9999.
#define IDS_FILEERR_TOO_LARGE  9980  // "%s" the file
#define IDS_SYSERR_NUMBER      9981  // "%s" the number
#define IDS_SYSERR_NOT_FOUND   9982
#define IDS_SYSERR_ACCESS      9983
#define IDS_SYSERR_DISK_FULL   9984
#define IDS_SYSERR_QUOTA       9985
#define IDS_SYSERR_TOO_LARGE   9986
#define IDS_SYSERR_IO          9987
#define IDS_SYSERR_READ_ONLY   9988
#define IDS_SYSERR_NOT_FOLDER  9989
#define IDS_SYSERR_IS_FOLDER   9990
#define IDS_SYSERR_NAME        9991
#define IDS_SYSERR_TOO_MANY    9992
#define IDS_SYSERR_NO_MEMORY   9993
#define IDS_SYSERR_EXISTS      9994
#define IDS_SYSERR_BUSY        9995
#define IDS_SYSERR_LOOP        9996
#define IDS_SYSERR_NOT_PROGRAM 9997
#define IDS_SYSERR_INVALID     9998
#define IDS_SYSERR_NO_DEVICE   9999

// Texts of the shared desktop layer (documents, file and folder pickers, help, runner, pictures),
// 9930-9979; their texts are in resources/shared_strings.rc too.
#define IDS_UNTITLED                 9930  // title of a new document
#define IDS_OPEN_DOC_FAILED          9931
#define IDS_SAVE_DOC_FAILED          9932
#define IDS_NO_MEMORY_TO_OPEN        9933  // "%s" the file
#define IDS_ASK_SAVE_CHANGES         9934  // "%s" the document's title
#define IDS_SAVE_AS_TITLE            9935  // save dialog's default title
#define IDS_OPEN_FILE_TITLE          9936  // open dialog's default title
#define IDS_BROWSE_FOLDER_TITLE      9937  // folder dialog's default title
#define IDS_COLOR_TITLE              9938
#define IDS_FONT_TITLE               9939
#define IDS_NO_BROWSER_FOR_HELP      9940  // "%s" the help page's file
#define IDS_NO_BROWSER_FOR_WEB       9941  // "%s" the address
#define IDS_NO_RUNNER                9942  // "%s" the Windows program
#define IDS_RUNNER_FAILED            9943  // "%s" the runner, the program, why
#define IDS_NOTHING_TO_RUN           9944
#define IDS_CHOOSE_RUNNER_TITLE      9945
#define IDS_RUNNER_FILTER            9946
#define IDS_DIB_DAMAGED              9947  // "%s" one of the reasons below
#define IDS_DIB_NO_FILE_HEADER       9948
#define IDS_DIB_NO_INFO_HEADER       9949
#define IDS_DIB_BAD_HEADER_SIZE      9950
#define IDS_DIB_HEADER_PAST_END      9951
#define IDS_DIB_BAD_SIZE             9952
#define IDS_DIB_BAD_BIT_COUNT        9953
#define IDS_DIB_COMPRESSED           9954
#define IDS_DIB_TABLE_PAST_END       9955
#define IDS_DIB_BITS_OUTSIDE         9956
#define IDS_DIB_BITS_SHORT           9957
#define IDS_DIB_NOT_FOUND            9958
#define IDS_ASK_OVERWRITE_CHANGED    9959  // "%s" the document's file
#define IDS_NAMES_DIFFER_IN_CASE     9960  // "%s" a name found, "%s" the earlier name
#define IDS_NAME_NOT_CP936           9961  // "%s" a name found
#define IDS_NAME_FORBIDDEN_CHARACTER 9966  // "%s" a name found
#define IDS_NAME_RESERVED            9967  // "%s" a name found
#define IDS_NAME_TRAILING_DOT_SPACE  9968  // "%s" a name found
#define IDS_NAMES_FILE_FOLDER_CASE   9969  // "%s" a name found, "%s" the earlier name
#define IDS_NAME_OLD_VERSION_ONLY    9976  // "%s" a name found in an old version only
#define IDS_NAMES_IN_FOLDER          9977  // "%s" the folder whose names follow
#define IDS_UNATTENDED_ANSWER        9962  // "%s" the answer taken (one of the three below)
#define IDS_ANSWER_NO                9963
#define IDS_ANSWER_CANCEL            9964
#define IDS_ANSWER_ABORT             9965
#define IDS_RUNNER_ERROR_OUTPUT      9978  // "%s" the last lines of its standard error
#define IDS_RUNNER_ENDED             9979  // "%s" the runner, the program, the exit status
