#include "update/fetcher.h"

#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/report_channel.h"
#include "platform/folders.h"
#include "platform/handles.h"
#include "update/cng_win.h"
#include "update/fetcher_rules.h"
#include "update/gzip.h"
#include "update/history.h"  // after <windows.h>: it takes back the name ReplaceFile

namespace {

const char kAgent[] = "ZURO";
const DWORD kConnectTimeoutWithSecondaryMs = 5000;
const DWORD kConnectTimeoutAloneMs = 30000;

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
    UniqueHandle connected{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};  // connect phase over
    UniqueHandle finished{::CreateEventA(nullptr, TRUE, FALSE, nullptr)};   // the open returned
    volatile LONG owner = kOpening;
    std::string url;
    std::string header;
    UniqueInternetHandle session;
    UniqueInternetHandle connection;
    UniqueInternetHandle request;
};

void CALLBACK OnInternetStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
    // A fresh connection reports CONNECTED_TO_SERVER, a reused one only SENDING_REQUEST. What
    // follows (sending, waiting for the answer) is left to WinINet's own time-outs: a server that
    // is slow to answer is no connect failure.
    if (status == INTERNET_STATUS_CONNECTED_TO_SERVER || status == INTERNET_STATUS_SENDING_REQUEST) {
        ::SetEvent(reinterpret_cast<PendingOpen*>(context)->connected.get());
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
    // mirror is reached through the fallback anyway, with its own Host header.
    UniqueInternetHandle request(::HttpOpenRequestA(pending.connection.get(), "GET", path, nullptr, nullptr, nullptr,
                                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT,
                                                    reinterpret_cast<DWORD_PTR>(&pending)));
    if (!request) return;
    DWORD receiveTimeoutMs = FETCH_RECEIVE_TIMEOUT_MS;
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

// Opens url on session with one extra header line, allowing connectTimeoutMs for the connect
// phase. Returns the state holding session and request (the request null when the open failed),
// or nullptr when the connect phase ran out of time (session and thread then abandoned).
std::shared_ptr<PendingOpen> OpenRequest(UniqueInternetHandle session, const std::string& url,
                                         const std::string& header, DWORD connectTimeoutMs) {
    auto pending = std::make_shared<PendingOpen>();
    pending->url = url;
    pending->header = header;
    pending->session = std::move(session);
    if (!pending->connected || !pending->finished) return pending;
    ::InternetSetStatusCallbackA(pending->session.get(), &OnInternetStatus);

    auto* parameter = new std::shared_ptr<PendingOpen>(pending);
    UniqueHandle thread(::CreateThread(nullptr, 0, &OpenThreadProc, parameter, 0, nullptr));
    if (!thread) {
        // No helper: open here, with only WinINet's own time-out.
        delete parameter;
        OpenNow(*pending);
        return pending;
    }
    HANDLE events[] = {pending->finished.get(), pending->connected.get()};
    const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, connectTimeoutMs);
    if (woke != WAIT_OBJECT_0 && woke != WAIT_OBJECT_0 + 1 &&
        ::InterlockedCompareExchange(&pending->owner, kAbandoned, kOpening) == kOpening) {
        return nullptr;
    }
    // Connected (or finished, perhaps just as the time ran out): the open ends on its own.
    ::WaitForSingleObject(pending->finished.get(), INFINITE);
    return pending;
}

// ---- Local files -----------------------------------------------------------------------------

// The file a transfer is written to until it is complete. Removed when this object ends unless
// Keep() was called, so no failure leaves it behind.
class TransferFile {
public:
    explicit TransferFile(std::string path) : m_strPath(std::move(path)) {}
    TransferFile(const TransferFile&) = delete;
    TransferFile& operator=(const TransferFile&) = delete;
    ~TransferFile() { Discard(); }

    const std::string& Path() const { return m_strPath; }

    bool Create() {
        m_file.reset(::CreateFileA(m_strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        m_bCreated = static_cast<bool>(m_file);
        return m_bCreated;
    }

    // False unless every byte reached the file (a full disk, an I/O error).
    bool Write(const char* data, DWORD size) {
        DWORD written = 0;
        return ::WriteFile(m_file.get(), data, size, &written, nullptr) && written == size;
    }

    // Closes the file; false when the last bytes could not be written.
    bool Finish() { return ::CloseHandle(m_file.release()) != FALSE; }

    void Keep() { m_bCreated = false; }

    void Discard() {
        m_file.reset();
        if (m_bCreated) ::DeleteFileA(m_strPath.c_str());
        m_bCreated = false;
    }

private:
    std::string m_strPath;
    UniqueHandle m_file;
    bool m_bCreated = false;
};

// Removes a file when it ends unless cancelled.
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::string path) : m_strPath(std::move(path)) {}
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    ~RemoveOnExit() {
        if (!m_strPath.empty()) ::DeleteFileA(m_strPath.c_str());
    }
    void Cancel() { m_strPath.clear(); }

private:
    std::string m_strPath;
};

// The first bytes of a file; false when it cannot be opened or read.
bool ReadHead(const std::string& path, unsigned char (&head)[16], DWORD& length) {
    UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ::ReadFile(file.get(), head, sizeof head, &length, nullptr);
}

// Puts a complete file in place of target with ReplaceFile, so a crash at any moment leaves
// either the old or the new file under the target's name, never neither. The content goes to the
// disk first: otherwise a system crash soon after could leave the new name on a file whose bytes
// were never written.
bool PutInPlace(const std::string& complete, const std::string& target) {
    {
        UniqueHandle file(::CreateFileA(complete.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file || !::FlushFileBuffers(file.get())) return false;
    }
    return ReplaceFile(complete, target);
}

// ---- The fetch -------------------------------------------------------------------------------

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


// What all attempts of one FetchFile call share.
struct FetchCall {
    FetchRetryBudget budget;
    std::vector<char> buffer = std::vector<char>(FETCH_CHUNK_BYTES);
    const FileDigest* expected = nullptr;  // a signed file: what it must be once complete
};

int Fetch(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl, int tag,
          int noVariant, FetchCall& call);

// After a failed request: the first such failure of the process moves it to the secondary for
// good and tries there; once there, there is no further fallback.
int FallBack(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl, int tag,
             FetchCall& call) {
    if (g_bUseSecondary) return -3;
    g_bUseSecondary = 1;
    return Fetch(localPath, primaryUrl, secondaryUrl, tag, 0, call);
}

int Fetch(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl, int tag,
          int noVariant, FetchCall& call) {
    if (noVariant == 0 && HasCompressedVariant(primaryUrl)) {
        // The secondary URL stays as it is: while the secondary is in use this asks it for the
        // plain file.
        if (Fetch(localPath, primaryUrl + FETCH_VARIANT_SUFFIX, secondaryUrl, tag, 1, call) == 0) return 0;
    }

    // The primary URL even while the secondary serves: the user sees which file is coming.
    const std::string status = "otwieranie " + primaryUrl;
    SendToProgressWindow(WM_STARTER_STATUS, reinterpret_cast<WPARAM>(status.c_str()), 0);

    const int separator = CreateFolderChain(localPath);
    if (separator < 0) return -5;
    const std::string name = ReportedName(localPath, separator);

    // The bytes go to a file beside the target, which replaces the target only once it is
    // complete: a failed fetch leaves the previous file as it was.
    auto transfer = std::make_unique<TransferFile>(TransferPathFor(localPath));
    if (!transfer->Create()) return -1;

    UniqueInternetHandle session(::InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return -2;
    DWORD connectTimeoutMs = secondaryUrl.empty() ? kConnectTimeoutAloneMs : kConnectTimeoutWithSecondaryMs;
    ::InternetSetOptionA(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeoutMs, sizeof connectTimeoutMs);

    const UpdateServers& servers = GetUpdateServers();
    const bool onSecondary = g_bUseSecondary != 0;
    std::shared_ptr<PendingOpen> open =
        OpenRequest(std::move(session), onSecondary ? secondaryUrl : primaryUrl,
                    HostHeaderLine(onSecondary ? servers.secondaryHost : servers.primaryHost), connectTimeoutMs);
    if (!open || !open->request) {
        if (secondaryUrl.empty()) return -3;
        open.reset();
        transfer.reset();
        return FallBack(localPath, primaryUrl, secondaryUrl, tag, call);
    }
    HINTERNET request = open->request.get();

    DWORD length = 0;
    DWORD httpStatus = 0;
    DWORD size = sizeof length;
    const bool haveLength =
        ::HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr);
    size = sizeof httpStatus;
    const bool haveStatus =
        ::HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &httpStatus, &size, nullptr);
    if (!haveLength || !haveStatus || httpStatus != 200) {
        open.reset();
        transfer.reset();
        // Without a secondary there is nothing to switch to (as when the open fails).
        if (secondaryUrl.empty()) return -3;
        return FallBack(localPath, primaryUrl, secondaryUrl, tag, call);
    }

    StarterProgressInfo info{};
    info.total = length;
    info.done = 0;
    std::strncpy(info.name, name.c_str(), sizeof info.name - 1);
    info.tag = tag;
    SendToProgressWindow(WM_STARTER_PROGRESS, reinterpret_cast<WPARAM>(&info), 0);

    unsigned long long received = 0;
    DWORD filled = 0;  // bytes of the chunk being gathered in the buffer
    // A signed file that does not come as gzip is hashed as it is written, and stopped at the
    // first byte past its signed size; a gzip one is checked while it is inflated.
    std::unique_ptr<CDigestCheck> plainCheck;
    TransferPace pace(::GetTickCount());
    for (;;) {
        DWORD got = 0;
        if (!ReadArrived(request, call.buffer.data() + filled, FETCH_CHUNK_BYTES - filled, got)) {
            const DWORD error = ::GetLastError();
            if (IsConnectionReset(error)) {
                // Start the whole fetch over on the same server, a bounded number of times.
                open.reset();
                transfer.reset();
                if (!call.budget.TakeResetRestart()) return -3;
                ::Sleep(FETCH_RESET_PAUSE_MS);
                return Fetch(localPath, primaryUrl, secondaryUrl, tag, 0, call);
            }
            // Another failure: wait and read again, for a bounded time. The server's last response
            // text is fetched for a debugger's eyes only.
            DWORD code = 0;
            char text[1023];
            DWORD textLength = sizeof text;
            ::InternetGetLastResponseInfoA(&code, text, &textLength);
            if (!call.budget.MayRetryRead(::GetTickCount())) return -3;
            ::Sleep(FETCH_READ_RETRY_PAUSE_MS);
            continue;
        }
        if (got > 0) {
            call.budget.ReadSucceeded();
            // Too slow to be a transfer worth waiting for: a broken one, on the same server.
            if (!pace.Received(::GetTickCount(), got)) return -3;
            filled += got;
            if (filled < FETCH_CHUNK_BYTES) continue;
        }
        // A full chunk, or the end of the body with what is left of the last one.
        if (filled > 0) {
            if (call.expected && received == 0 && !(filled >= 2 && static_cast<unsigned char>(call.buffer[0]) == 0x1F &&
                                                    static_cast<unsigned char>(call.buffer[1]) == 0x8B))
                plainCheck = std::make_unique<CDigestCheck>(*call.expected);
            if (plainCheck && !plainCheck->Take(call.buffer.data(), filled)) return -3;
            // A write that fails (a full disk) ends the fetch; the transfer file goes with it.
            if (!transfer->Write(call.buffer.data(), filled)) return -1;
            received += filled;
            filled = 0;
            info.done = static_cast<uint32_t>(received);
            SendToProgressWindow(WM_STARTER_PROGRESS, reinterpret_cast<WPARAM>(&info), 0);
        }
        if (got == 0) break;
    }
    // WinINet ends a body cut short by a normal close like a complete one.
    if (received != length) return -3;

    open.reset();
    if (!transfer->Finish()) return -1;
    unsigned char head[16];
    DWORD headLength = 0;
    if (!ReadHead(transfer->Path(), head, headLength)) return -1;
    if (headLength >= 2 && head[0] == 0x1F && head[1] == 0x8B) {
        const std::string inflated = InflatedPathFor(localPath);
        RemoveOnExit removeInflated(inflated);
        if (call.expected) {
            CDigestCheck check(*call.expected);
            const int inflatedResult = GunzipFile(transfer->Path(), inflated, check);
            if (inflatedResult != 0) return inflatedResult == -12 ? -3 : -1;
            if (!check.Matches()) return -3;
        } else if (GunzipFile(transfer->Path(), inflated) != 0) {
            return -1;
        }
        if (!PutInPlace(inflated, localPath)) return -1;
        removeInflated.Cancel();
    } else {
        if (call.expected) {
            // An empty body wrote nothing, and so met no check yet.
            if (!plainCheck) plainCheck = std::make_unique<CDigestCheck>(*call.expected);
            if (!plainCheck->Matches()) return -3;
        }
        if (!PutInPlace(transfer->Path(), localPath)) return -1;
        transfer->Keep();
    }

    SendToProgressWindow(WM_STARTER_FILE_DONE, reinterpret_cast<WPARAM>(name.c_str()), tag);
    return 0;
}

}  // namespace

int FetchFile(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl, int tag,
              int noVariant, const FileDigest* expected) {
    try {
        FetchCall call;
        call.expected = expected;
        return Fetch(localPath, primaryUrl, secondaryUrl, tag, noVariant, call);
    } catch (...) {
        // Out of memory for a text or the buffer: nothing was put in place.
        return -1;
    }
}
