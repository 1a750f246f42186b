// The Windows side of FetchFile: WinINet requests, the local files, reports to the progress
// window. What to ask for and when to give up is decided in fetch_engine.cpp.
#include "update/fetcher.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/folders.h"
#include "platform/handles.h"
#include "report/report_channel.h"
#include "update/cng_win.h"
#include "update/fetch_engine.h"
#include "update/fetcher_rules.h"
#include "update/file_replace_win.h"
#include "update/gzip.h"

namespace {

const char kAgent[] = "ZURO";

// ---- Opening a request within the connect time-out -------------------------------------------
//
// WinINet does not always honour INTERNET_OPTION_CONNECT_TIMEOUT: under Wine it is ignored, and
// against a server whose listen backlog is full the open hangs for over two minutes; closing the
// handle from another thread does not end it. So the open runs on a helper thread, and the fetch
// waits at most the time-out for the connect phase to end, which the status callback marks. A
// helper still connecting then is abandoned: it holds its own copies of everything it uses and
// closes what it opened once WinINet lets go of it.
//
// A non-blocking Winsock connect probe ahead of WinINet was the alternative; it was not taken
// because the probe would go straight to the server where the system proxy settings send the
// request through a proxy, and a server could stop accepting between the probe and the open.

enum : LONG { kOpening = 0, kOpened = 1, kAbandoned = 2 };

// Shared by a fetch and its helper thread; whichever lets go last frees it. The events come first
// so that they outlive the handles: closing a handle may still call the status callback.
struct PendingOpen {
    UniqueHandle connecting{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};  // connect phase begun
    UniqueHandle connected{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};   // connect phase over
    UniqueHandle finished{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};   // the open returned
    volatile LONG owner = kOpening;
    std::string url;
    std::string header;
    DWORD receiveTimeoutMs = kFetchReceiveTimeoutMs;
    UniqueInternetHandle session;
    UniqueInternetHandle connection;
    UniqueInternetHandle request;
};

void CALLBACK OnInternetStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
    auto* pending = reinterpret_cast<PendingOpen*>(context);
    if (!pending) return;  // a report on the session handle, which has no context
    // The connect time-out runs from CONNECTING_TO_SERVER on. A fresh connection then reports
    // CONNECTED_TO_SERVER, a reused one only SENDING_REQUEST. What follows (sending, waiting for
    // the answer) is left to the receive time-out: a server that is slow to answer is no connect
    // failure.
    if (status == INTERNET_STATUS_CONNECTING_TO_SERVER) ::SetEvent(pending->connecting.get());
    if (status == INTERNET_STATUS_CONNECTED_TO_SERVER || status == INTERNET_STATUS_SENDING_REQUEST) {
        ::SetEvent(pending->connecting.get());
        ::SetEvent(pending->connected.get());
    }
}

void OpenNow(PendingOpen& pending) {
    // Not InternetOpenUrlA: under Wine the receive time-out reaches the connection only when it is
    // set on the request before the request is sent (set on the session, or on the request
    // InternetOpenUrlA returns, it is ignored and a server that stops sending holds a read
    // forever). With it, a stalled answer fails the read (10060) and the fetch ends with -3.
    char host[256] = {};
    char path[2048] = {};
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof path;
    if (!::InternetCrackUrlA(pending.url.c_str(), 0, 0, &parts)) return;
    pending.connection.reset(::InternetConnectA(pending.session.get(), host, parts.nPort, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, reinterpret_cast<DWORD_PTR>(&pending)));
    if (!pending.connection) return;
    // Redirects are not followed (INTERNET_FLAG_NO_AUTO_REDIRECT): a 3xx answer is "not 200" and
    // takes the normal fallback. Over plain HTTP, following one would let whoever answers for a
    // mirror send the game to any host, and the fetch would succeed with its bytes; the other
    // mirror is reached through the fallback anyway, with its own Host header. Nothing is served
    // from the user's web cache nor written into it (a 2 GiB pack must not fill it).
    UniqueInternetHandle request(::HttpOpenRequestA(
        pending.connection.get(), "GET", path, nullptr, nullptr, nullptr,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT,
        reinterpret_cast<DWORD_PTR>(&pending)));
    if (!request) return;
    DWORD receiveTimeoutMs = pending.receiveTimeoutMs;
    ::InternetSetOptionA(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeoutMs, sizeof receiveTimeoutMs);
    // The header line is zero-terminated, hence the length -1.
    if (!::HttpSendRequestA(request.get(), pending.header.c_str(), static_cast<DWORD>(-1), nullptr, 0)) return;
    // Reads need no status reports; sparing them keeps the per-chunk cost down.
    ::InternetSetStatusCallbackA(request.get(), nullptr);
    pending.request = std::move(request);
}

DWORD WINAPI OpenThreadProc(LPVOID parameter) {
    std::unique_ptr<std::shared_ptr<PendingOpen>> holder(static_cast<std::shared_ptr<PendingOpen>*>(parameter));
    PendingOpen& pending = **holder;
    OpenNow(pending);
    if (::InterlockedCompareExchange(&pending.owner, kOpened, kOpening) == kAbandoned) {
        // Nobody waits for this request any more.
        pending.request.reset();
        pending.connection.reset();
        pending.session.reset();
    }
    ::SetEvent(pending.finished.get());
    return 0;
}

// Opens url on session with the extra header lines, allowing connectTimeoutMs for the connect
// phase from when it begins (ConnectDeadline). Returns the state holding session and request (the
// request null when the open failed), or nullptr when the time ran out (session and thread then
// abandoned).
std::shared_ptr<PendingOpen> OpenRequest(UniqueInternetHandle session, const std::string& url,
                                         const std::string& header, DWORD connectTimeoutMs, DWORD receiveTimeoutMs) {
    auto pending = std::make_shared<PendingOpen>();
    pending->url = url;
    pending->header = header;
    pending->receiveTimeoutMs = receiveTimeoutMs;
    pending->session = std::move(session);
    if (!pending->connecting || !pending->connected || !pending->finished) return pending;
    ::InternetSetStatusCallbackA(pending->session.get(), &OnInternetStatus);

    auto* parameter = new std::shared_ptr<PendingOpen>(pending);
    UniqueHandle thread(::CreateThread(nullptr, 0, &OpenThreadProc, parameter, 0, nullptr));
    if (!thread) {
        // No helper: open here, with only WinINet's own time-out.
        delete parameter;
        OpenNow(*pending);
        return pending;
    }
    ConnectDeadline deadline(::GetTickCount(), connectTimeoutMs);
    for (;;) {
        HANDLE events[] = {pending->finished.get(), pending->connected.get(), pending->connecting.get()};
        const DWORD woke =
            ::WaitForMultipleObjects(deadline.Connecting() ? 2 : 3, events, FALSE, deadline.RemainingMs(::GetTickCount()));
        if (woke == WAIT_OBJECT_0 + 2) {
            deadline.ConnectingAt(::GetTickCount());
            continue;
        }
        if (woke == WAIT_OBJECT_0 || woke == WAIT_OBJECT_0 + 1) break;
        if (::InterlockedCompareExchange(&pending->owner, kAbandoned, kOpening) == kOpening) return nullptr;
        break;
    }
    // Connected (or finished, perhaps just as the time ran out): the open ends on its own.
    ::WaitForSingleObject(pending->finished.get(), INFINITE);
    return pending;
}

// ---- The Windows side of the fetch -----------------------------------------------------------

// Reads at most `room` bytes of the body that have already arrived, waiting (within the receive
// time-out) only while none have. got is 0 at the end of the body. A plain InternetReadFile of a
// whole chunk would wait until the chunk is full, however slowly the bytes come.
bool ReadArrived(HINTERNET request, char* buffer, DWORD room, DWORD& got) {
    got = 0;
    DWORD available = 0;
    if (!::InternetQueryDataAvailable(request, &available, 0, 0)) return false;
    if (available == 0) return true;
    return ::InternetReadFile(request, buffer, available < room ? available : room, &got) != FALSE;
}

// WinINet: one request at a time, opened within the connect time-out.
class WinInetTransport : public FetchTransport {
public:
    FetchOpen Open(const FetchRequest& request, FetchAnswer& answer) override {
        Close();
        UniqueInternetHandle session(::InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (!session) return FetchOpen::NoSession;
        DWORD connectTimeoutMs = request.connectTimeoutMs;
        ::InternetSetOptionA(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeoutMs,
                             sizeof connectTimeoutMs);
        // Further header lines follow the host line, each after a CR LF.
        std::string header = request.hostHeader;
        if (request.rangeFrom > 0) header += "\r\n" + ResumeRangeLine(request.rangeFrom);
        m_open = OpenRequest(std::move(session), request.url, header, connectTimeoutMs, request.receiveTimeoutMs);
        if (!m_open || !m_open->request) {
            m_open.reset();
            return FetchOpen::Failed;
        }
        HINTERNET handle = m_open->request.get();
        DWORD length = 0;
        DWORD status = 0;
        DWORD size = sizeof length;
        answer.hasLength =
            ::HttpQueryInfoA(handle, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr);
        answer.length = length;
        size = sizeof status;
        if (!::HttpQueryInfoA(handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
            status = 0;
        }
        answer.status = status;
        char range[128] = {};
        size = sizeof range - 1;
        if (::HttpQueryInfoA(handle, HTTP_QUERY_CONTENT_RANGE, range, &size, nullptr)) answer.contentRange = range;
        return FetchOpen::Opened;
    }

    FetchRead Read(char* buffer, std::size_t room, std::size_t& got) override {
        got = 0;
        if (!m_open) return FetchRead::Failed;
        DWORD read = 0;
        if (!ReadArrived(m_open->request.get(), buffer, static_cast<DWORD>(room), read)) {
            if (IsConnectionReset(::GetLastError())) return FetchRead::Reset;
            // The server's last response text is fetched for a debugger's eyes only.
            DWORD code = 0;
            char text[1023];
            DWORD textLength = sizeof text;
            ::InternetGetLastResponseInfoA(&code, text, &textLength);
            return FetchRead::Failed;
        }
        got = read;
        return read > 0 ? FetchRead::Data : FetchRead::End;
    }

    void Close() override { m_open.reset(); }

private:
    std::shared_ptr<PendingOpen> m_open;
};

class WindowsFetchFiles : public FetchFiles {
public:
    int CreateFolders(const std::string& path) override { return CreateFolderChain(path); }

    bool CreateTransfer(const std::string& path) override {
        m_transfer.reset(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        return static_cast<bool>(m_transfer);
    }

    bool Append(const char* data, std::size_t size) override {
        DWORD written = 0;
        return ::WriteFile(m_transfer.get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
    }

    bool RewindTransfer() override {
        return ::SetFilePointer(m_transfer.get(), 0, nullptr, FILE_BEGIN) == 0 && ::SetEndOfFile(m_transfer.get());
    }

    // The content goes to the disk before the file is put in place, flushed through the handle
    // that wrote it: otherwise a system crash soon after could leave the target's name on a file
    // whose bytes were never written.
    bool FinishTransfer() override {
        const bool flushed = ::FlushFileBuffers(m_transfer.get()) != FALSE;
        return ::CloseHandle(m_transfer.release()) != FALSE && flushed;
    }

    void CloseTransfer() override { m_transfer.reset(); }

    bool ReadHead(const std::string& path, unsigned char* head, std::size_t room, std::size_t& length) override {
        UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD got = 0;
        if (!file || !::ReadFile(file.get(), head, static_cast<DWORD>(room), &got, nullptr)) return false;
        length = got;
        return true;
    }

    // The inflated file is flushed to the disk by GunzipFile, through the handle that wrote it.
    int Gunzip(const std::string& source, const std::string& target) override {
        return GunzipFile(source, target, true);
    }
    int Gunzip(const std::string& source, const std::string& target, InflatedBytesObserver& observer) override {
        return GunzipFile(source, target, observer, true);
    }

    // PutFileInPlace, so a crash at any moment leaves either the old or the new file under the
    // target's name, never neither. The complete file was flushed by whoever wrote it.
    bool PutInPlace(const std::string& complete, const std::string& target) override {
        return PutFileInPlace(complete, target);
    }

    void Remove(const std::string& path) override { ::DeleteFileA(path.c_str()); }

private:
    UniqueHandle m_transfer;
};

// The progress window, through the report channel.
class WindowReports : public FetchObserver {
public:
    void Status(const std::string& text) override {
        SendToProgressWindow(WM_STARTER_STATUS, reinterpret_cast<WPARAM>(text.c_str()), 0);
    }
    void Progress(const StarterProgressInfo& info) override {
        SendToProgressWindow(WM_STARTER_PROGRESS, reinterpret_cast<WPARAM>(&info), 0);
    }
    void FileDone(const std::string& name, int tag) override {
        SendToProgressWindow(WM_STARTER_FILE_DONE, reinterpret_cast<WPARAM>(name.c_str()), tag);
    }
};

// bcrypt's SHA-256 for the files of a signed publication, on a thread of its own: the fetch hands
// the bytes over and goes on with the network (or the inflation) while they are hashed, so the
// check costs about nothing where a second core is free. Blocks of kHashBlock bytes wait in a
// queue of at most kHashQueue; a full queue makes the fetch wait. The thread starts with the
// first full block: a file smaller than one block (most files of a game set) is hashed at
// Finish on the fetch's own thread, without a thread's start and end for each.
class CngHash : public FetchHash {
public:
    ~CngHash() override { Stop(); }

    bool Start() override {
        Stop();
        m_hash = std::make_unique<CCngSha256>();
        m_started = m_hash->Ready();
        m_failed = false;
        m_finishing = false;
        m_block.clear();
        m_block.reserve(kHashBlock);
        return m_started;
    }

    bool Add(const void* data, std::size_t size) override {
        if (!m_started) return false;
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const std::size_t take = std::min(size, kHashBlock - m_block.size());
            m_block.insert(m_block.end(), bytes, bytes + take);
            bytes += take;
            size -= take;
            if (m_block.size() == kHashBlock && !Hand()) return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_failed;
    }

    bool Finish(Sha256Digest& digest) override {
        if (!m_started) return false;
        m_started = false;
        if (!m_thread.joinable()) return m_hash->Update(m_block.data(), m_block.size()) && m_hash->Finish(digest);
        const bool handed = m_block.empty() || Hand();
        Stop();
        return handed && !m_failed && m_hash->Finish(digest);
    }

private:
    static constexpr std::size_t kHashBlock = 256 * 1024;
    static constexpr std::size_t kHashQueue = 8;

    // Queues the gathered block; false once hashing failed.
    bool Hand() {
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { Work(); });
            } catch (...) {
                return false;
            }
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < kHashQueue || m_failed; });
        if (m_failed) return false;
        m_queue.push_back(std::move(m_block));
        m_block = std::vector<char>();
        m_block.reserve(kHashBlock);
        m_changed.notify_all();
        return true;
    }

    void Work() {
        for (;;) {
            std::vector<char> block;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_finishing; });
                if (m_queue.empty()) return;
                block = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            }
            if (!m_hash->Update(block.data(), block.size())) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failed = true;
                m_queue.clear();
                m_changed.notify_all();
                return;
            }
        }
    }

    // Lets the thread hash what is queued and end.
    void Stop() {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finishing = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }

    std::unique_ptr<CCngSha256> m_hash;
    std::vector<char> m_block;
    std::deque<std::vector<char>> m_queue;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    bool m_started = false;  // Start succeeded and Finish has not come yet
    bool m_failed = false;
    bool m_finishing = false;
};

class TickClock : public FetchClock {
public:
    uint32_t NowMs() override { return ::GetTickCount(); }
    void Sleep(unsigned ms) override { ::Sleep(ms); }
};

}  // namespace

FetchResult FetchFile(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl,
                      int tag, int noVariant, const FileDigest* expected) {
    try {
        WinInetTransport transport;
        WindowsFetchFiles files;
        WindowReports reports;
        TickClock clock;
        CngHash hash;
        FetchEngine engine(transport, files, reports, clock, GetUpdateServers(), g_bUseSecondary, GetFetchLimits());
        engine.VerifyWith(hash);
        return engine.Fetch(localPath, primaryUrl, secondaryUrl, tag, noVariant, expected);
    } catch (...) {
        // Out of memory for a text or the buffer: nothing was put in place.
        return kFetchLocalFile;
    }
}
