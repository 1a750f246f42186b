// The progress bar on a terminal: one line on stderr, redrawn at most ten times a second so that
// tens of thousands of small files do not flood the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CProgressBar {
public:
    explicit CProgressBar(std::FILE* terminal) : m_terminal(terminal) {}
    // Redraws when 100 ms have passed since the last drawing, or when everything is done.
    void Update(std::uint64_t bytesDone, std::uint64_t bytesTotal, std::size_t filesDone, std::size_t filesTotal);
    // Ends the line if one was drawn.
    void Finish();

    // The line for these figures, without the carriage return: a 30-cell bar, the percentage of
    // bytes, and files and MiB done of the totals.
    static std::string Line(std::uint64_t bytesDone, std::uint64_t bytesTotal, std::size_t filesDone,
                            std::size_t filesTotal);

private:
    std::FILE* m_terminal;
    std::int64_t m_lastNs = 0;
    bool m_drawn = false;
};
