// Reading a manifest or history file line by line in text mode, through one buffered stream.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/unique_resource.h"

// Where a pass reads its lines from: a file here, memory in tests.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its line end; false at the end.
    virtual bool ReadLine(std::string& line) = 0;
};

// One line at a time; the line end is dropped ("\r\n" arrives as "\n" on Windows, so only "\n"
// ends a line). A last line without a line end is still a line. Lines may be of any length.
class TextLineReader : public LineSource {
public:
    // Opens path for reading as text; check IsOpen.
    explicit TextLineReader(const std::string& path);
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    bool IsOpen() const { return static_cast<bool>(m_file); }
    // False at the end of the file (or on a read error, which ends the reading the same way).
    bool ReadLine(std::string& line) override;

private:
    bool Refill();

    UniqueFile m_file;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
};

// A reader of path as text, or null when it cannot be opened.
std::unique_ptr<LineSource> OpenTextLines(const std::string& path);
