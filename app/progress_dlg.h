// The progress window: the application's main window and host of every job. It shows the job's
// reports in its title and in a bar it paints itself.
#pragma once

#include <string>

#include "app/report_messages.h"
#include "framework/dialog.h"

class CProgressDlg : public CDialog {
public:
    CProgressDlg();

    // The invisible progress control that keeps range and position and marks the bar's place.
    HWND ProgressControl() const { return GetDlgItem(m_nProgressId); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void OnLaunch(const char* path, const char* folder);
    void OnProgress(const StarterProgressInfo& info);
    void SetStatusTitle(const char* text);
    // Sets a title now; a progress title still waiting is dropped, its bar still repainted.
    void SetTitleNow(const char* title);
    // Shows the waiting progress report: bar range and position, title, repaint.
    void FlushProgress();
    // Puts the waiting report's range and position into the bar and repaints it.
    void ApplyPendingBar();
    RECT BarInnerRect() const;
    void PaintBackground(HDC dc);
    void PaintMinimized();
    // Close unless the user declines the question; no question once a job has finished.
    void RequestClose();

    HICON m_hIcon;
    const int m_nProgressId;

    // Progress reaches the screen at most every kTitleIntervalMs: a title change or a repaint
    // costs up to a millisecond under some window systems, while a fast download sends a report
    // every hundred microseconds. The latest report waits here and a timer shows it.
    StarterProgressInfo m_pending{};
    bool m_bTitlePending = false;
    DWORD m_dwLastTitleTick = 0;
};
