#include "update/manifest_reader.h"

#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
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
    line.clear();
    m_bTooLong = false;
    bool any = false;
    for (;;) {
        if (m_begin == m_end && !Refill()) return any;
        any = true;
        const char* begin = m_buffer.get() + m_begin;
        const std::size_t available = m_end - m_begin;
        const void* newline = std::memchr(begin, '\n', available);
        const std::size_t length = newline ? static_cast<const char*>(newline) - begin : available;
        if (!m_bTooLong && line.size() + length > kLongestTextLine) {
            m_bTooLong = true;
            std::string().swap(line);
        }
        if (!m_bTooLong) line.append(begin, length);
        if (newline) {
            m_begin += length + 1;
            return true;
        }
        m_begin = m_end;
    }
}

std::unique_ptr<LineSource> OpenTextLines(const std::string& path) {
    auto reader = std::make_unique<TextLineReader>(path);
    if (!reader->IsOpen()) return nullptr;
    return reader;
}
