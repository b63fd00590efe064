// Resource IDs, shared by the resource script and the code.
#pragma once

// Dialogs and icon
#define IDD_ABOUTBOX 100
#define IDD_ICONSWITCH_DIALOG 102
#define IDR_MAINFRAME 128

// Controls of dialog 102
#define IDC_SWITCH_BUTTON 1000
#define IDC_RESTORE_BUTTON 1001
#define IDC_STATUS_TEXT 1002
#define IDC_PROGRESS 1003

// System menu command of the About box
#define IDM_ABOUTBOX 0x0010

// String table
#define IDS_ABOUTBOX 101
#define IDS_APP_TITLE 105
#define IDS_BACKUP_FAILED 107
#define IDS_SWITCH_FAILED 108
#define IDS_SWITCH_DONE 109
#define IDS_BACKUP_RUNNING 110
#define IDS_SWITCH_RUNNING 111
#define IDS_RESTORE_FAILED 112
#define IDS_RESTORE_RUNNING 113
#define IDS_RESTORE_DONE 114
#define IDS_MAP_READ_FAILED 118
#define IDS_SWITCH_DONE_ASK_TABLE 119
// The second line of box 118: why the map was not loaded ("%1" is the line number)
#define IDS_MAP_CANNOT_OPEN 120
#define IDS_MAP_EMPTY_LINE 121
#define IDS_MAP_FEW_FIELDS 122
#define IDS_MAP_PATH_IN_ID 123
#define IDS_MAP_DEVICE_ID 124
#define IDS_MAP_NOT_SHIFT_JIS 125
#define IDS_USAGE 130
// The stop box of a switch that finds the installation switched and no backup of its originals
#define IDS_ORIGINALS_NOT_FOUND 126
