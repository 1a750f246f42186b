#include <windows.h>

#include <algorithm>

#include "platform/folders.h"
#include "platform/handles.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "update/file_replace_win.h"
#include "update/pack_archive.h"
#include "update/pack_reader.h"

namespace {

// Whole reads: ReadFile may return less than asked for before the end of the file.
class ArchiveInput : public PackInput {
public:
    explicit ArchiveInput(HANDLE file) : m_file(file) {}

    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        std::size_t total = 0;
        while (total < size) {
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - total, kPackChunkSize));
            DWORD got = 0;
            if (!ReadFile(m_file, buffer + total, want, &got, nullptr) || got == 0) break;
            total += got;
        }
        return total;
    }

private:
    HANDLE m_file;
};

// Each entry is written to a temporary file beside its target and takes the target's name only
// when all of its data is there: an entry cut short (archive truncated, disk full) leaves the
// previous file as it was, and a reader of the game set never sees half a file. A target that
// cannot be replaced (in use, read-only) is skipped like one that cannot be opened.
class FolderOutput : public PackOutput {
public:
    explicit FolderOutput(const std::string& folder) : m_folder(folder) {}

    bool Open(const std::string& name) override {
        m_target = m_folder + name;
        CreateFolderChain(m_target);
        m_temp = m_target + ".unpacking";
        // Names near the path limit leave no room for the suffix; such an entry is written in place.
        if (m_temp.size() > kLongestPath) m_temp = m_target;
        m_file.reset(
            CreateFileA(m_temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        return static_cast<bool>(m_file);
    }

    bool Write(const unsigned char* data, std::size_t size) override {
        while (size > 0) {
            DWORD written = 0;
            if (!WriteFile(m_file.get(), data, static_cast<DWORD>(size), &written, nullptr) || written == 0)
                return false;
            data += written;
            size -= written;
        }
        return true;
    }

    bool Commit() override {
        if (!CloseHandle(m_file.release())) {
            DeleteFileA(m_temp.c_str());
            return false;
        }
        if (m_temp != m_target && !PutFileInPlace(m_temp, m_target)) DeleteFileA(m_temp.c_str());
        return true;
    }

    // Also in the in-place case: a missing file is noticed, a truncated one passes for whole.
    void Discard() override {
        m_file.reset();
        DeleteFileA(m_temp.c_str());
    }

private:
    std::string m_folder;
    std::string m_target;
    std::string m_temp;
    UniqueHandle m_file;
};

[[noreturn]] void ExitOnUnreadableArchive(const std::string& archivePath) {
    const std::string text = "Problem z plikiem:\n" + archivePath;
    MessageBoxA(nullptr, text.c_str(), GetApplicationName().c_str(), MB_OK);
    ExitProcess(static_cast<UINT>(-1));
}

}  // namespace

int UnpackArchive(const std::string& targetFolder, const std::string& archivePath) {
    // Another program may hold the archive open, even for writing; reading must still work.
    UniqueHandle archive(CreateFileA(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!archive) ExitOnUnreadableArchive(archivePath);

    ArchiveInput input(archive.get());
    FolderOutput output(targetFolder);
    switch (ReadPackArchive(input, output, targetFolder.size(), ::GetACP())) {
        case PackResult::Complete:
            return 1;
        case PackResult::NoLeadingByte:
            ExitOnUnreadableArchive(archivePath);
        case PackResult::CutShort:
        case PackResult::WriteFailed:
            break;
    }
    return 0;
}
