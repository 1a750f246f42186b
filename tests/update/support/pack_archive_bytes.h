// Pack-archive bytes built field by field, for the reader's tests and the unpacker's.
#pragma once

#include <cstdint>
#include <string>

namespace state_files_test {

class PackBytes {
public:
    PackBytes() : m_bytes(1, '\x07') {}  // the leading byte, whose value means nothing

    PackBytes& Entry(const std::string& name, const std::string& data) {
        return Header(name, static_cast<std::uint32_t>(data.size())).Raw(data);
    }
    // Name length, name and data length, without the data.
    PackBytes& Header(const std::string& name, std::uint32_t dataLength) {
        m_bytes += static_cast<char>(name.size());
        m_bytes += name;
        for (int shift = 0; shift < 32; shift += 8) m_bytes += static_cast<char>(dataLength >> shift & 0xFF);
        return *this;
    }
    PackBytes& Raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

}  // namespace state_files_test
