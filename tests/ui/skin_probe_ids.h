// Resource identifiers of the skin probe dialog (tests only).
#pragma once

#define IDD_SKIN_PROBE 300
#define IDC_PROBE_BUTTON 301
#define IDC_PROBE_OTHER 302
#define IDC_PROBE_TINY 303
#define IDC_PROBE_WIDE 304
#define IDC_PROBE_READONLY 305
#define IDC_PROBE_EDITABLE 306
#define IDB_PROBE_QUADRANTS 310
