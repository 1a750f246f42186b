// Resource identifiers shared by the resource script and the code.
#pragma once

#define IDI_STARTER 128

#define IDD_PROGRESS 102
#define IDC_PROGRESS 1000

#define IDD_FOLDER_PAGE 129
#define IDC_BASE_FOLDER 1001
#define IDC_BROWSE 1002
#define IDC_SUBFOLDER 1005
#define IDC_DESKTOP_SHORTCUT 1006
#define IDC_START_MENU 1007
#define IDC_START_PAGE 1008
// Label of the start-page box: the artwork carries none for it.
#define IDC_START_PAGE_LABEL 1009

#define IDB_FOLDER_PAGE 135
#define IDB_PROGRESS 136
#define FOLDER_PAGE_BITMAP_WIDTH 434
#define FOLDER_PAGE_BITMAP_HEIGHT 322
#define PROGRESS_BITMAP_WIDTH 400
#define PROGRESS_BITMAP_HEIGHT 120
