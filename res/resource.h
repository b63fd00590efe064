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
#define IDS_MAP_FEW_FIELDS 122
#define IDS_MAP_PATH_IN_ID 123
#define IDS_MAP_DEVICE_ID 124
#define IDS_MAP_NOT_SHIFT_JIS 125
#define IDS_USAGE 130
// The stop box of a switch that finds the installation switched and no backup of its originals
#define IDS_ORIGINALS_NOT_FOUND 126
#define IDS_MAP_FULLWIDTH_COMMA 127
#define IDS_MAP_TAB_SEPARATED 128
// The first line of the stop box of an option the program does not know ("%1" is the option)
#define IDS_UNKNOWN_OPTION 131
// More reasons of box 118: quoting, the field count ("%1" is the line number) and the header
#define IDS_MAP_UNCLOSED_QUOTE 132
#define IDS_MAP_TEXT_AFTER_QUOTE 133
// (134 was the refusal of text after the fourth field; fields there are ignored again)
#define IDS_MAP_NO_HEADER 135
// Added to the log's line for a missing bitmap whose row has text after its fourth field
#define IDS_MAP_COMMA_NEEDS_QUOTES 139
// The stop boxes of a switch that could copy no bitmap, and what to do about it
#define IDS_NO_ROWS 140
#define IDS_NO_OLD_LOOK 141
#define IDS_NO_INSTALLATION 142
#define IDS_NO_INSTALLED_BITMAPS 143
// The third line of question 119 when some bitmaps were not found ("%1" is how many)
#define IDS_ROWS_MISSING 144
// The line of box 109 when the comparison table could not be written
#define IDS_TABLE_NOT_WRITTEN 145
// The line of question 119 when some old looks were not copied, being no whole BMP or of another
// size ("%1" is how many)
#define IDS_ROWS_UNUSABLE 146
// The stop boxes of a switch whose KELO folder holds none of the map's old IDs, or only old looks
// it could not use
#define IDS_NO_OLD_LOOK_IDS 147
#define IDS_NO_USABLE_OLD_LOOK 148
// The box of a dialog started while a run from the command line holds the installation
#define IDS_ANOTHER_RUN 149
// The second line of boxes 107, 108 and 112: the file ("%1") and why it could not be copied ...
#define IDS_CAUSE_HELD 150
#define IDS_CAUSE_DENIED 151
#define IDS_CAUSE_DISK_FULL 152
#define IDS_CAUSE_NO_FOLDER 153
#define IDS_CAUSE_OTHER 154
// ... and what state the run left and what to do
#define IDS_NEXT_AFTER_BACKUP 155
#define IDS_NEXT_AFTER_SWITCH 156
#define IDS_NEXT_AFTER_RESTORE 157
// A backup whose files do not agree with its list: the first line of a restore that left them
// out, the damaged file ("%1") and how many more ("%1"), and the switch that refuses to go on
#define IDS_RESTORE_DAMAGED 160
#define IDS_DAMAGED_FILE 161
#define IDS_DAMAGED_MORE 162
#define IDS_NEXT_AFTER_DAMAGED_RESTORE 163
#define IDS_SWITCH_BACKUP_DAMAGED 164
#define IDS_NEXT_AFTER_DAMAGED_SWITCH 165
// The log's line for a damaged backup folder renamed aside ("%1" the folder, "%2" its new name)
#define IDS_DAMAGED_KEPT_ASIDE 166
// The log's lines of a /restore from the command line that finds no backup to restore from
#define IDS_NO_BACKUP_TO_RESTORE 180
// The log's line for a newer original taken into the backup ("%1" the installed bitmap, "%2" where
// the backup file it replaced is kept), for one the backup did not have, and the line of the box
// that ends the run with their count ("%1")
#define IDS_TAKEN_IN 170
#define IDS_TAKEN_IN_ADDED 171
#define IDS_TAKEN_IN_COUNT 172
// A damaged backup file made whole from the installed original: the log's line ("%1" the installed
// bitmap, "%2" where the damaged file is kept) and the box's line with their count ("%1")
#define IDS_MENDED 173
#define IDS_MENDED_COUNT 174
// An installed bitmap of 0 bytes or broken, never taken into the backup: the log's line of a switch
// and of a restore ("%1" the bitmap), and the box's lines with their count ("%1")
#define IDS_BROKEN_KEPT 175
#define IDS_BROKEN_RESTORED 176
#define IDS_BROKEN_COUNT 177
#define IDS_BROKEN_RESTORED_COUNT 178
// The box's line of a switch that left bitmaps as they were since their original is whole nowhere
// ("%1" the bitmaps, a line each)
#define IDS_NO_WHOLE_COPY_FILES 179
// One run at a time: the lock's name ("%1") kept by a program that is not the tool, and a click of
// the dialog while another run of the tool holds the installation
#define IDS_LOCK_HELD_ELSEWHERE 220
#define IDS_ANOTHER_RUN_CLICK 221
// The console companion Tessival.com: the program it starts ("%1") is missing, cannot be started
// ("%2" the system's reason), the administrator rights were refused, and output that cannot follow
// a redirection through the elevation
#define IDS_COMPANION_NO_PROGRAM 222
#define IDS_COMPANION_NOT_STARTED 223
#define IDS_COMPANION_ELEVATION_REFUSED 224
#define IDS_COMPANION_OUTPUT_ON_SCREEN 225
// The one box of a system whose code page is not Japanese (932), in Japanese and English ("%1" is
// the system's code page); loaded as UTF-16, since every other text would be garbled there
#define IDS_NOT_JAPANESE_LOCALE 230
// More causes on the second line of boxes 107, 108 and 112 ("%1" the file): one of the tool's own
// files held by another program, a bitmap KELOⅡ holds mapped, no right to write in the program
// folder, a path too long (below the program folder, elsewhere), a file the system cannot reach,
// a file where a folder must be ("%1" the file in the way), and any other error with the system's
// own text ("%2" the number, "%3" the text)
#define IDS_CAUSE_OWN_FILE_HELD 190
#define IDS_CAUSE_MAPPED 191
#define IDS_CAUSE_PROGRAM_FOLDER_DENIED 192
#define IDS_CAUSE_PATH_TOO_LONG 193
#define IDS_CAUSE_PATH_TOO_LONG_INSTALLED 194
#define IDS_CAUSE_CANNOT_ACCESS 195
#define IDS_CAUSE_FILE_IN_WAY 196
#define IDS_CAUSE_SYSTEM 197
// The state a failed restore leaves when its cause was not KELOⅡ
#define IDS_NEXT_AFTER_RESTORE_KEPT 198
// A folder whose name holds a character the ANSI code page lacks: the stop box's first line, and
// its second for the program folder or the Drawing folder ("%1")
#define IDS_FOLDER_NAME_UNUSABLE 181
#define IDS_FOLDER_NAME_PROGRAM 182
#define IDS_FOLDER_NAME_DRAWING 183
// A switched installation that KELOⅡ's update made a new version: the switch's stop box, and the
// line that names the version of the backup there ("%1") and the installed one ("%2", "%3")
#define IDS_UPGRADED_SWITCHED 184
#define IDS_UPGRADED_DETAIL 185
