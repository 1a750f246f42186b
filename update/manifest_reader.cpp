/*
 * Reads text files line by line: TextLineReader pulls 64 KiB blocks with fread, splits them at
 * "\n" with memchr and feeds each piece to a BoundedLine, which keeps a short line whole and trims
 * an overlong one. A line may span several blocks, so ReadLine keeps appending until a newline or
 * the end of the file.
 */
#include "update/manifest_reader.h"

#include <cstring>
#include <string_view>

#include "update/manifest_line.h"

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

void BoundedLine::Clear() {
    m_text.clear();
    m_bCutting = m_bEnded = m_bTooLong = false;
}

void BoundedLine::StartCutting() {
    m_bCutting = true;
    const std::size_t stop = m_text.find_first_of(std::string_view("#\0", 2));
    if (stop != std::string::npos) {
        m_text.erase(stop);
        m_bEnded = true;
    }
    std::size_t begin = 0;
    while (begin < m_text.size() && IsManifestWhiteSpace(m_text[begin])) ++begin;
    m_text.erase(0, begin);
}

void BoundedLine::Append(const char* data, std::size_t size) {
    if (!m_bCutting) {
        // With 1,048,000 bytes gathered, a 500-byte piece gives 1,048,500 and stays within the
        // 1,048,576 bound; a 1,000-byte piece would pass it and switch to cutting.
        if (m_text.size() + size <= kLongestTextLine) {
            m_text.append(data, size);
            return;
        }
        StartCutting();
    }
    // Byte by byte only here: a line past the bound is rare, and once it is known to be one that
    // cannot be held (or whose rest is a comment) nothing more is looked at.
    for (const char* end = data + size; data != end && !m_bEnded && !m_bTooLong; ++data) {
        const char c = *data;
        if (c == '#' || c == '\0') {
            m_bEnded = true;
        } else if (m_text.empty() && IsManifestWhiteSpace(c)) {
            continue;
        } else if (m_text.size() < kLongestTextLine) {
            m_text.push_back(c);
        } else if (!IsManifestWhiteSpace(c)) {
            m_bTooLong = true;
        }
    }
}

TextLineReader::TextLineReader(const std::string& path)
    : m_file(std::fopen(path.c_str(), "rt")), m_buffer(m_file ? new char[kBufferSize] : nullptr) {}

bool TextLineReader::Refill() {
    if (m_atEnd || !m_file) return false;
    m_begin = 0;
    m_end = std::fread(m_buffer.get(), 1, kBufferSize, m_file.get());
    if (m_end == 0) m_atEnd = true;
    return m_end > 0;
}

bool TextLineReader::ReadLine(std::string& line) {
    m_line.Clear();
    // any stays false only when no byte could be read at all, so an empty line ended by "\n" is
    // still a line while the end of the file is not.
    bool any = false;
    for (;;) {
        if (m_begin == m_end && !Refill()) break;
        any = true;
        const char* begin = m_buffer.get() + m_begin;
        const std::size_t available = m_end - m_begin;
        const void* newline = std::memchr(begin, '\n', available);
        const std::size_t length = newline ? static_cast<const char*>(newline) - begin : available;
        m_line.Append(begin, length);
        if (newline) {
            m_begin += length + 1;
            break;
        }
        m_begin = m_end;
    }
    // Swapping hands the text over without a copy; whatever the caller's string held goes into
    // m_line and is cleared by the next call.
    line.swap(m_line.Text());
    return any;
}

std::unique_ptr<LineSource> OpenTextLines(const std::string& path) {
    auto reader = std::make_unique<TextLineReader>(path);
    if (!reader->IsOpen()) return nullptr;
    return reader;
}
