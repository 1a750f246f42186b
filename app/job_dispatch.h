// Picks the one job of this run and starts it. Called once, on the main thread, as the last step
// of the progress window's initialisation.
#pragma once

class CProgressDlg;

void RunJobDispatch(CProgressDlg& window);
