// Reading a manifest or history file line by line in text mode, through one buffered stream.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/unique_resource.h"

// The longest line a manifest or history file may hold. Published lines are a few hundred bytes
// at most; without a bound, one line of a file that is not what it should be (a server sending
// anything, a damaged disk) would be held in memory whole, however large.
inline constexpr std::size_t kLongestTextLine = 1 << 20;

// Where a pass reads its lines from: a file here, memory in tests.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its line end; false at the end.
    virtual bool ReadLine(std::string& line) = 0;
    // True when the line ReadLine gave last was longer than kLongestTextLine; it then came empty.
    virtual bool LastLineTooLong() const { return false; }
};

// One line at a time; the line end is dropped ("\r\n" arrives as "\n" on Windows, so only "\n"
// ends a line). A last line without a line end is still a line. A line longer than
// kLongestTextLine is read past without being kept, and reported by LastLineTooLong.
class TextLineReader : public LineSource {
public:
    // Opens path for reading as text; check IsOpen.
    explicit TextLineReader(const std::string& path);
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    bool IsOpen() const { return static_cast<bool>(m_file); }
    // False at the end of the file (or on a read error, which ends the reading the same way).
    bool ReadLine(std::string& line) override;
    bool LastLineTooLong() const override { return m_bTooLong; }

private:
    bool Refill();

    UniqueFile m_file;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    bool m_bTooLong = false;
};

// A reader of path as text, or null when it cannot be opened.
std::unique_ptr<LineSource> OpenTextLines(const std::string& path);
