/*
 * Starts the Python test server as a Linux process under Wine and talks to it over loopback HTTP.
 * The constructor turns the scratch folder into a Unix path and starts the script with one --serve
 * per server. It waits for the ready file to list the ports, then opens a lifeline connection that
 * the destructor closes after asking the server to quit. Control opens a fresh connection for
 * every request, with Connection: close, and reads until the server closes it; SetRule, SetState
 * and Requests all go through it. Publish and PublishedPath work directly in the folders the
 * server serves.
 */
#include "tests/update/support/test_server.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace update_test {
namespace {

// Debian's interpreter, not whatever "python3" a user's PATH finds: the server needs only the
// standard library.
const char kPython[] = "Z:\\usr\\bin\\python3";
// After this many milliseconds without a ready line, the ports stay 0 and Started() is false.
const DWORD kStartTimeoutMs = 15000;

using test_files::Widen;

// Keeps a path with spaces as one argument of the command line.
std::string Quote(const std::string& argument) { return "\"" + argument + "\""; }

// Pairs WSAStartup with WSACleanup, and cleans up only when startup succeeded.
class WinsockUser {
public:
    WinsockUser() {
        WSADATA data;
        m_bOk = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockUser() {
        if (m_bOk) ::WSACleanup();
    }

private:
    bool m_bOk = false;
};


// send may take fewer bytes than offered, so the loop resumes at the offset: 100 bytes sent as 60
// and then 40 take two calls. A result of 0 or SOCKET_ERROR gives false.
bool SendAll(SOCKET s, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
        const int n = ::send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// With std::getline, "a\t\tb" gives "a", "" and "b", but "a\tb\t" gives only "a" and "b", and an
// empty line gives no fields.
std::vector<std::string> SplitFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    return fields;
}

}  // namespace

// The export exists only under Wine, so on Windows itself this returns empty, which the
// constructor takes as "not Wine". The lookup runs once; the returned buffer comes from the
// process heap and is freed after copying.
std::string WineToUnixPath(const std::string& path) {
    using Convert = char*(CDECL*)(const WCHAR*);
    static const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* unix = convert(Widen(path).c_str());
    if (!unix) return {};
    std::string result = unix;
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return result;
}

// ---- Files -----------------------------------------------------------------------------------

bool LinkToDeviceFull(const std::string& path) {
    const std::string unixPath = WineToUnixPath(path);
    if (unixPath.empty()) return false;
    // Started like the server: Wine runs the Linux program, without a handle to wait on, so the
    // link is waited for instead (FindFirstFile sees it; GetFileAttributes does not, for a device).
    std::string commandLine = "Z:\\bin\\ln -s /dev/full " + Quote(unixPath);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        return false;
    }
    if (process.hThread) ::CloseHandle(process.hThread);
    if (process.hProcess) ::CloseHandle(process.hProcess);
    // Polls every 20 ms for up to 5000 ms. The unsigned DWORD difference stays correct when
    // GetTickCount wraps.
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 5000; ::Sleep(20)) {
        WIN32_FIND_DATAA entry;
        HANDLE find = ::FindFirstFileA(path.c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            ::FindClose(find);
            return true;
        }
    }
    return false;
}

// ---- The server ------------------------------------------------------------------------------

TestServer::TestServer(const std::string& primaryHost, const std::string& secondaryHost)
    : TestServer(primaryHost, secondaryHost, false) {}

TestServer::TestServer(const std::string& primaryHost, const std::string& secondaryHost, bool withStranger)
    : m_lifeline(static_cast<unsigned>(INVALID_SOCKET)) {
    // A function-local static, so Winsock starts with the first server and is cleaned up only at
    // process exit.
    static WinsockUser winsock;
    const std::string script = TEST_SERVER_SCRIPT;
    // The file the script writes as root + "/ready", seen from the Windows side.
    const std::string ready = m_scratch / "ready";
    const std::string root = WineToUnixPath(m_scratch.Path());
    if (root.empty()) {
        m_strError = "not running under Wine: the server is a Linux program";
        return;
    }
    ::CreateDirectoryA((m_scratch / "primary").c_str(), nullptr);
    ::CreateDirectoryA((m_scratch / "secondary").c_str(), nullptr);
    std::string stranger;
    if (withStranger) {
        ::CreateDirectoryA((m_scratch / "stranger").c_str(), nullptr);
        // Each --serve value is name=port:host:folder. Port 0 lets the server choose a free one,
        // and host * accepts any Host header.
        stranger = " --serve " + Quote("stranger=0:*:" + root + "/stranger");
    }

    // Wine starts a Linux program named by its Z: path directly (without a process handle, so
    // the lifeline, not the handle, ties the server's life to this process). --detach lets go of
    // the standard handles it inherits, so ctest does not wait for the server's end of output.
    const std::string commandLine = Quote(kPython) + " " + Quote(script) + " --serve " +
                                    Quote("primary=0:" + primaryHost + ":" + root + "/primary") + " --serve " +
                                    Quote("secondary=0:" + secondaryHost + ":" + root + "/secondary") + stranger +
                                    " --log " +
                                    Quote(root + "/requests.log") + " --ready-file " + Quote(root + "/ready") +
                                    " --detach --lifeline";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into its command-line buffer, so it gets a copy and commandLine
    // stays intact for the error messages.
    std::string mutableLine = commandLine;
    if (!::CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        m_strError = "cannot start " + commandLine + ": error " + std::to_string(::GetLastError());
        return;
    }
    if (process.hThread) ::CloseHandle(process.hThread);
    if (process.hProcess) ::CloseHandle(process.hProcess);

    const DWORD started = ::GetTickCount();
    std::string line;
    while ((line = ReadBytes(ready)).empty() && ::GetTickCount() - started < kStartTimeoutMs) ::Sleep(20);
    // Only the first line is read. For "primary=40001 secondary=40002 control=40003", three ports
    // are set. Words without '=' and unknown names are skipped, and a port that is not a number
    // reads as 0 through atoi.
    for (const std::string& word : SplitFields(line.substr(0, line.find('\n')), ' ')) {
        const size_t equals = word.find('=');
        if (equals == std::string::npos) continue;
        const int port = std::atoi(word.c_str() + equals + 1);
        const std::string name = word.substr(0, equals);
        if (name == "primary") m_nPrimaryPort = port;
        if (name == "secondary") m_nSecondaryPort = port;
        if (name == "stranger") m_nStrangerPort = port;
        if (name == "control") m_nControlPort = port;
    }
    // m_nControlPort is reset so that Started() is false and the destructor sends no quit.
    if (!m_nPrimaryPort || !m_nSecondaryPort || !m_nControlPort || (withStranger && !m_nStrangerPort)) {
        m_strError = "no ready line from " + commandLine;
        m_nControlPort = 0;
        return;
    }
    // The request is sent and never answered here, so the connection stays open. When this process
    // ends, the system closes it, and that ends the server.
    SOCKET lifeline = ConnectLoopback(m_nControlPort);
    if (lifeline == INVALID_SOCKET ||
        !SendAll(lifeline, "GET /__control/lifeline HTTP/1.1\r\nHost: control\r\n\r\n")) {
        m_strError = "no lifeline to the server";
        m_nControlPort = 0;
        return;
    }
    m_lifeline = static_cast<unsigned>(lifeline);
}

TestServer::~TestServer() {
    // The quit goes only to a started server; the lifeline closes after it.
    if (m_nControlPort) Control("POST", "/__control/quit", "");
    if (static_cast<SOCKET>(m_lifeline) != INVALID_SOCKET) ::closesocket(static_cast<SOCKET>(m_lifeline));
}

// Any other name, "control" included, gives 0.
int TestServer::Port(const std::string& server) const {
    return server == "primary"     ? m_nPrimaryPort
           : server == "secondary" ? m_nSecondaryPort
           : server == "stranger"  ? m_nStrangerPort
                                   : 0;
}

std::string TestServer::BaseUrl(const std::string& server) const {
    return "http://127.0.0.1:" + std::to_string(Port(server)) + "/g/";
}

bool TestServer::Publish(const std::string& server, const std::string& relativeName, const std::string& bytes) const {
    // Publishing "a/b.pack" to primary writes <scratch>/primary/a/b.pack, which that server serves
    // as /g/a/b.pack.
    return WriteBytes(m_scratch / (server + "/" + relativeName), bytes);
}

std::string TestServer::PublishedPath(const std::string& server, const std::string& relativeName) const {
    return m_scratch / (server + "/" + relativeName);
}

bool TestServer::SetRule(const std::string& json) const { return Control("POST", "/__control/rule", json) == 200; }

bool TestServer::SetState(const std::string& server, const std::string& state) const {
    // Sends a body such as {"server": "primary", "state": "down"}; only status 200 counts as
    // success.
    return Control("POST", "/__control/state", "{\"server\": \"" + server + "\", \"state\": \"" + state + "\"}") ==
           200;
}

std::vector<ServedRequest> TestServer::Requests() const {
    std::string log;
    std::vector<ServedRequest> requests;
    // No answer or a status other than 200 gives an empty list, the same as no requests.
    if (Control("GET", "/__control/log", "", &log) != 200) return requests;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> fields = SplitFields(line, '\t');
        // Lines with fewer than seven tab-separated fields are skipped. The optional eighth field
        // is the Range header, and "-" stands in when it is absent.
        if (fields.size() < 7) continue;
        ServedRequest request;
        request.server = fields[0];
        request.method = fields[1];
        request.path = fields[2];
        request.host = fields[3];
        request.status = std::atoi(fields[4].c_str());
        request.bytes = std::strtoull(fields[5].c_str(), nullptr, 10);
        request.mode = fields[6];
        request.range = fields.size() > 7 ? fields[7] : "-";
        requests.push_back(request);
    }
    return requests;
}

int TestServer::Control(const std::string& method, const std::string& target, const std::string& body,
                        std::string* answer) const {
    SOCKET s = ConnectLoopback(m_nControlPort);
    if (s == INVALID_SOCKET) return 0;
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: control\r\nConnection: close\r\n" +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string response;
    if (SendAll(s, request)) {
        char buffer[4096];
        // With Connection: close the server ends the stream, so recv returns 0 once the whole
        // response is in; an error (-1) also stops the loop.
        for (int n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<size_t>(n));
    }
    ::closesocket(s);
    // "HTTP/1.1 200 OK"
    const int status = response.size() > 12 ? std::atoi(response.c_str() + 9) : 0;
    // The body is whatever follows the first blank line; it is empty when the headers never end.
    if (answer) {
        const size_t bodyAt = response.find("\r\n\r\n");
        *answer = bodyAt == std::string::npos ? std::string() : response.substr(bodyAt + 4);
    }
    return status;
}

unsigned ConnectLoopback(int port) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return s;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address go in network byte order; INADDR_LOOPBACK is 127.0.0.1.
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connect closes the socket and gives INVALID_SOCKET, which Control turns into
    // status 0.
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

}  // namespace update_test
