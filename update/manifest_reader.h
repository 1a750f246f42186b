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

// Gathers one line piece by piece within kLongestTextLine bytes. A line that fits is kept as it
// came. A longer one is kept as far as the line rules can see it: from its first character that
// is not white space up to its first "#" or zero byte (PrepareManifestLine drops the rest
// anyway), so a long comment or padding costs nothing. When even that is longer than
// kLongestTextLine (trailing white space not counted), the line cannot be held: its first
// kLongestTextLine bytes are kept, enough to tell its directive, and TooLong says so.
class BoundedLine {
public:
    void Clear();
    void Append(const char* data, std::size_t size);
    bool TooLong() const { return m_bTooLong; }
    // The line as gathered; whole, or cut as above.
    std::string& Text() { return m_text; }

private:
    void StartCutting();

    std::string m_text;
    bool m_bCutting = false;  // past kLongestTextLine raw bytes: only what the rules see is kept
    bool m_bEnded = false;    // a "#" or zero byte was met while cutting: the rest is not looked at
    bool m_bTooLong = false;
};

// Where a pass reads its lines from: a file here, memory in tests.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its line end, gathered as BoundedLine does; false at the end.
    virtual bool ReadLine(std::string& line) = 0;
    // True when the line ReadLine gave last cannot be held (BoundedLine::TooLong); it then came
    // as its first kLongestTextLine bytes.
    virtual bool LastLineTooLong() const { return false; }
};

// One line at a time; the line end is dropped ("\r\n" arrives as "\n" on Windows, so only "\n"
// ends a line). A last line without a line end is still a line. A line longer than
// kLongestTextLine is gathered as BoundedLine does, and one that cannot be held is reported by
// LastLineTooLong.
class TextLineReader : public LineSource {
public:
    // Opens path for reading as text; check IsOpen.
    explicit TextLineReader(const std::string& path);
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    bool IsOpen() const { return static_cast<bool>(m_file); }
    // False at the end of the file (or on a read error, which ends the reading the same way).
    bool ReadLine(std::string& line) override;
    bool LastLineTooLong() const override { return m_line.TooLong(); }

private:
    bool Refill();

    UniqueFile m_file;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
    BoundedLine m_line;
};

// A reader of path as text, or null when it cannot be opened.
std::unique_ptr<LineSource> OpenTextLines(const std::string& path);
