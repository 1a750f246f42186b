// The progress window: the application's main window and host of every job. It shows the job's
// reports in its title and in a bar it paints itself.
#pragma once

#include <string>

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
    void OnProgress(const struct StarterProgressInfo& info);
    void SetStatusTitle(const char* text);
    // Sets a title now and forgets any progress title still waiting.
    void SetTitleNow(const char* title);
    void FlushProgressTitle();
    RECT BarInnerRect() const;
    void PaintBackground(HDC dc);
    void PaintMinimized();
    // Close unless the user declines the question; no question once a job has finished.
    void RequestClose();

    HICON m_hIcon;
    const int m_nProgressId;

    // Progress titles are put on screen at most every kTitleIntervalMs: setting a window title
    // costs about a millisecond under some window systems, while a fast download sends a report
    // every few hundred microseconds. The latest title waits here and a timer shows it.
    std::string m_strPendingTitle;
    bool m_bTitlePending = false;
    DWORD m_dwLastTitleTick = 0;
};
