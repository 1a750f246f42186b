#!/usr/bin/python3
"""Static HTTP/1.1 server for bench/update_run.sh: GET /g/<path> serves ROOT/<path> with a
Content-Length on a kept-alive connection, Host checked like the mirrors check it.

    update_run_server.py ROOT HOST READY_FILE

The tests' server (tests/server/test_server.py) answers a second request on a kept-alive
connection only after about 40 ms (its header and body leave in separate small writes, which
Nagle's algorithm holds back until the client's delayed acknowledgement); with thousands of small
files that wait would be all a benchmark measured. This one sends each answer in one write with
Nagle off. Writes "ready PORT" to READY_FILE once it listens.
"""
import http.server
import os
import socketserver
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def do_GET(self):
        host = (self.headers.get("Host") or "").split(":")[0].lower()
        path = self.path.split("?")[0]
        local = os.path.join(ROOT, path[3:]) if path.startswith("/g/") else None
        if host != HOST or not local or ".." in path or not os.path.isfile(local):
            body = b"not here\n"
            self.wfile.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))
            return
        with open(local, "rb") as f:
            body = f.read()
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


ROOT, HOST, READY = sys.argv[1], sys.argv[2].lower(), sys.argv[3]
server = Server(("127.0.0.1", 0), Handler)
with open(READY + ".tmp", "w") as f:
    f.write("ready %d\n" % server.server_address[1])
os.rename(READY + ".tmp", READY)
server.serve_forever()
