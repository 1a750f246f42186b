// Where produced bytes go: a staged file on disk, or memory in the tests.
#pragma once

#include <cstddef>
#include <string>

class CByteSink {
public:
    virtual ~CByteSink() = default;
    // Appends size bytes; false when they could not be stored (the sink keeps failing afterwards).
    virtual bool Write(const void* data, std::size_t size) = 0;
};

class CStringSink : public CByteSink {
public:
    bool Write(const void* data, std::size_t size) override {
        m_bytes.append(static_cast<const char*>(data), size);
        return true;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};
