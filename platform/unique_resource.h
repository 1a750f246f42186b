// Owning wrapper for a raw handle: closes it exactly once, never copies it. Free of <windows.h>
// so byte-level code built natively can use it too; handles.h adds the Windows handle kinds.
#pragma once

#include <cstdio>

// Traits supply: `Type`, `static Type Invalid()`, `static bool IsValid(Type)`, `static void
// Close(Type)` (called only for a valid value).
template <typename Traits>
class UniqueResource {
public:
    using Type = typename Traits::Type;

    UniqueResource() = default;
    explicit UniqueResource(Type value) : m_value(value) {}
    UniqueResource(UniqueResource&& other) noexcept : m_value(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { reset(); }

    Type get() const { return m_value; }
    explicit operator bool() const { return Traits::IsValid(m_value); }

    // Gives up ownership without closing.
    Type release() {
        Type value = m_value;
        m_value = Traits::Invalid();
        return value;
    }

    // Closes the held value (if valid) and takes ownership of `value`.
    void reset(Type value = Traits::Invalid()) {
        if (Traits::IsValid(m_value)) Traits::Close(m_value);
        m_value = value;
    }

private:
    Type m_value = Traits::Invalid();
};

struct FileTraits {
    using Type = FILE*;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type file) { return file != nullptr; }
    static void Close(Type file) { std::fclose(file); }
};

// A C stream; the destructor's fclose result is lost, so writers call fclose on release() to
// see whether buffered data reached the file.
using UniqueFile = UniqueResource<FileTraits>;
