// The loopback test server (tests/server/test_server.py) as the Windows tests see it: started
// from the test under Wine, told what to do over its control port, and asked what it served.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace update_test {

// A Wine path ("C:\users\...\x") as the Linux side sees it ("/root/.wine/drive_c/users/.../x");
// empty when this is not Wine.
std::string WineToUnixPath(const std::string& path);

// The shared file helpers, under the names these tests use.
using test_files::IsFile;
using test_files::IsFolder;
using test_files::ListFolder;
using test_files::ReadBytes;
using test_files::ScratchFolder;
using test_files::WriteBytes;

// Makes path a link to the Linux device /dev/full, on which every write fails as on a full disk
// (ERROR_DISK_FULL). Wine can open and write through such a link but not delete it. False when
// the link did not appear.
bool LinkToDeviceFull(const std::string& path);

// One answered request as the server logged it.
struct ServedRequest {
    std::string server;            // "primary" or "secondary"
    std::string method;            // "GET"
    std::string path;              // "/g/a.pack.comp"
    std::string host;              // the Host header as received; "-" when there was none
    int status = 0;                // 200, 404, ...
    unsigned long long bytes = 0;  // body bytes sent
    std::string mode;              // the rule that was applied ("normal", "reset", ...)
    std::string range;             // the Range header as received ("bytes=100-"); "-" when none
};

// The server with two mirrors, "primary" and "secondary", on free loopback ports; each answers
// only its own virtual host and serves its own folder under "/g/". The constructor starts it and
// waits until it listens; the destructor ends it. It also ends when this process ends (the test
// holds a lifeline connection to it), so a crashed test leaves nothing running.
class TestServer {
public:
    TestServer(const std::string& primaryHost, const std::string& secondaryHost);
    // With a third server, "stranger", that is no mirror: it takes any Host header and serves its
    // own folder, as a host a redirect could point at.
    TestServer(const std::string& primaryHost, const std::string& secondaryHost, bool withStranger);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // False when the server could not be started; StartError() then says why.
    bool Started() const { return m_nControlPort != 0; }
    const std::string& StartError() const { return m_strError; }

    int Port(const std::string& server) const;
    // "http://127.0.0.1:<port>/g/".
    std::string BaseUrl(const std::string& server) const;
    // Makes the server publish bytes under relativeName ("a/b.pack").
    bool Publish(const std::string& server, const std::string& relativeName, const std::string& bytes) const;
    // Where the file the server publishes under relativeName lies (for files written piece by
    // piece); its folder exists once a file of that server was published.
    std::string PublishedPath(const std::string& server, const std::string& relativeName) const;

    // A rule for a path, as the JSON object the control port takes, e.g.
    // {"path": "/g/a.bin", "server": "primary", "mode": "reset", "after": 20000, "times": 1}.
    // False unless the server accepted it.
    bool SetRule(const std::string& json) const;
    // "up", "down" (port closed) or "blackhole" (port never accepts). Holds once this returns.
    bool SetState(const std::string& server, const std::string& state) const;

    // Every request answered so far, in order; requests still being answered are waited for.
    std::vector<ServedRequest> Requests() const;

private:
    // The status of a control request (0 when the server did not answer); its body in *answer.
    int Control(const std::string& method, const std::string& target, const std::string& body,
                std::string* answer = nullptr) const;

    ScratchFolder m_scratch;
    std::string m_strError;
    int m_nPrimaryPort = 0;
    int m_nSecondaryPort = 0;
    int m_nStrangerPort = 0;
    int m_nControlPort = 0;
    unsigned m_lifeline;  // SOCKET, kept open for as long as the server is to live
};

// A TCP connection to 127.0.0.1:port (a SOCKET), or INVALID_SOCKET.
unsigned ConnectLoopback(int port);

}  // namespace update_test
