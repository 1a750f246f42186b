/*
 * Draws a one-line progress bar by rewriting the same terminal line with a carriage return. Line
 * builds the text from the four counters, Update limits how often it is written, and Finish ends
 * the line so that later output starts on a fresh one.
 */
#include "publish/progress.h"

#include <ctime>

std::string CProgressBar::Line(std::uint64_t bytesDone, std::uint64_t bytesTotal, std::size_t filesDone,
                               std::size_t filesTotal) {
    constexpr int kCells = 30;
    // Bytes decide the fraction when any are expected; with no bytes it falls back to files, and
    // with neither it shows full.
    const double part = bytesTotal > 0   ? double(bytesDone) / double(bytesTotal)
                        : filesTotal > 0 ? double(filesDone) / double(filesTotal)
                                         : 1.0;
    // The tiny addend keeps a product that rounds to just under a whole number from losing a cell,
    // e.g. 15 of 60 bytes gives 0.25 × 30 = 7.5, so 7 cells.
    const int filled = static_cast<int>(part * kCells + 1e-9);
    // Done counts above the totals would give more than 30 filled cells, so the count is capped at
    // 30.
    std::string bar(filled > kCells ? kCells : filled, '#');
    bar.resize(kCells, '.');
    char text[160];
    std::snprintf(text, sizeof text, "publish [%s] %3d%%  %zu/%zu files  %llu/%llu MiB", bar.c_str(),
                  static_cast<int>(part * 100 + 1e-9), filesDone, filesTotal,
                  static_cast<unsigned long long>(bytesDone >> 20), static_cast<unsigned long long>(bytesTotal >> 20));
    return text;
}

void CProgressBar::Update(std::uint64_t bytesDone, std::uint64_t bytesTotal, std::size_t filesDone,
                          std::size_t filesTotal) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t nowNs = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // The final figures are always drawn, even inside the 100 ms window, so the bar never stops
    // short of its end.
    const bool done = bytesDone >= bytesTotal && filesDone >= filesTotal;
    // The first call always draws because m_drawn starts false.
    if (!done && m_drawn && nowNs - m_lastNs < 100'000'000) return;
    m_lastNs = nowNs;
    m_drawn = true;
    std::fprintf(m_terminal, "\r%s", Line(bytesDone, bytesTotal, filesDone, filesTotal).c_str());
    std::fflush(m_terminal);
}

void CProgressBar::Finish() {
    // Clearing m_drawn lets the next Update draw at once.
    if (m_drawn) std::fputc('\n', m_terminal);
    m_drawn = false;
}
