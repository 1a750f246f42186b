// What the demonstration game client shows and records, shared with the tests that drive it.
#pragma once

// Title of the client's only window (CP1250 once compiled).
inline constexpr char kSampleClientTitle[] = "Tarmelo Zabaweko – klient demonstracyjny";

// Id of the static control that shows the client's text, its command line and its folder.
inline constexpr int kSampleClientTextId = 100;

// Solid colour the client paints its whole client area with, as RGB components. Three different
// values, so a picture read with its channels swapped shows a different colour.
inline constexpr unsigned char kSampleClientBackgroundRed = 20;
inline constexpr unsigned char kSampleClientBackgroundGreen = 48;
inline constexpr unsigned char kSampleClientBackgroundBlue = 96;

// File the client writes on start, with the lines "cmdline=", "args=" and "cwd=" (LF line ends).
inline constexpr char kSampleClientRecordFile[] = "wejscie-run.txt";

// Folder for the record file; the client's current folder when unset.
inline constexpr char kSampleClientRecordDirVariable[] = "STARTER_CLIENT_RECORD_DIR";

// Milliseconds after which the client closes itself; it runs until closed when unset.
inline constexpr char kSampleClientExitAfterVariable[] = "STARTER_CLIENT_EXIT_AFTER_MS";
