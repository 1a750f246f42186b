// The progress window: the application's main window and host of every job. It shows the job's
// reports in its title and in a bar it paints itself.
#pragma once

#include <string>

#include "framework/dialog.h"
#include "report/report_messages.h"

class CProgressDlg : public CDialog {
public:
    CProgressDlg();

    // The invisible progress control that keeps range and position and marks the bar's place.
    HWND ProgressControl() const { return GetDlgItem(m_nProgressId); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The job's reports: WM_STARTER_LAUNCH, _STATUS, _PROGRESS and _TITLE.
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnTimer(UINT_PTR timerId) override;
    // The close box and the launch: asks first, unless a job has finished (RequestClose).
    bool OnClose() override;
    bool OnEraseBackground(HDC dc) override;
    // Only while minimised: the icon in the middle of the client area.
    bool OnPaint() override;
    HICON OnQueryDragIcon() override;

private:
    // Byte-progress reports reach OnProgress here, before the dialog manager: it stores every
    // message's result in the window (DWLP_MSGRESULT), after clearing it, and under Wine each of
    // those two writes is a round trip to the window server, which cost a report more than all of
    // the window's own work. Every other message goes on to the dialog's procedure.
    static LRESULT CALLBACK ReportWindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

    void OnLaunch(const char* path, const char* folder);
    void OnProgress(const StarterProgressInfo& info);
    void OnTitle(const char* text);
    // Shows what waits now, or by the timer when the screen was updated less than
    // kTitleIntervalMs ago.
    void ShowSoon();
    void SetStatusTitle(const char* text);
    // Sets a title now; a title still waiting is dropped, a waiting bar still repainted.
    void SetTitleNow(const char* title);
    // Shows what waits: the progress report's bar and title, or a title text if it came later.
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
    WNDPROC m_pfnDialogWindowProc = nullptr;

    // Progress and title reports reach the screen at most every kTitleIntervalMs: a title change
    // costs about two milliseconds under Wine (it redraws the caption), while a fast download
    // sends a report every hundred microseconds and the uninstall a title per entry. The latest
    // report waits here and a timer shows it.
    StarterProgressInfo m_pending{};
    bool m_bTitlePending = false;  // a progress report waits (bar and title)
    std::string m_strPendingText;
    bool m_bTextPending = false;   // a title text waits
    bool m_bTextIsLatest = false;  // ... and came after the waiting progress report
    bool m_bTimerSet = false;
    DWORD m_dwLastTitleTick = 0;
};
