#!/usr/bin/python3
"""Loopback HTTP/1.1 server standing in for the update mirrors in tests and benchmarks.

Standard library only; run it with Debian's /usr/bin/python3.

    test_server.py --serve primary=0:primary.tarmelo.test:/tmp/p \\
                   --serve secondary=0:secondary.tarmelo.test:/tmp/s \\
                   --control 0 --log /tmp/requests.log --ready-file /tmp/ready [--detach] [--lifeline]

--serve NAME=PORT:HOST:ROOT   one virtual server on 127.0.0.1:PORT (0 picks a free port). It answers
                              only requests whose Host header is HOST (or HOST:PORT), compared
                              without regard to case; any other Host, a missing one or two Host
                              headers get 400. HOST "*" takes any single Host header (a stranger
                              that serves whoever reaches it). GET and HEAD of "/g/<relative path>" serve
                              ROOT/<relative path> with a Content-Length; a missing file is 404.
--control PORT                the control port (0 picks one); see "Control" below. Never logged.
--log FILE                    one tab-separated line per answered request, in the order the
                              answers ended, flushed at once:
                                  NAME METHOD PATH HOST STATUS BODY-BYTES-SENT MODE RANGE
                              HOST is the Host header as received ("-" when there was none),
                              RANGE the Range header as received ("-" when there was none).
--ready-file FILE             receives "ready NAME=PORT ... control=PORT" once every port listens
                              (written to a temporary name and renamed, so a reader never sees
                              half of it). The same line goes to stdout.
--detach                      after "ready", stdin, stdout and stderr are pointed at /dev/null, so
                              a test runner waiting for the end of its output does not wait for
                              this server.
--lifeline                    the server ends when the last lifeline connection closes (see
                              below), or 30 s after start when none was ever opened. A test that
                              crashes thus never leaves a server behind.
--state NAME=STATE            initial state of a server: up (default), down or blackhole.

Control (HTTP on the control port; a JSON object as the body of a POST):
  POST /__control/rule   {"path": "/g/a.pack.comp", "server": "primary", "mode": "404", ...}
        Sets the rule for that path (on that server only, or on every server when "server" is
        left out); it replaces an earlier rule for the same server and path. Modes:
          normal     serve the file (removes the rule)
          404        answer 404
          status     answer with "status" (e.g. 503) and a short body
          no-length  200 without Content-Length, the body delimited by closing the connection
          short      announce the full length, send "bytes" bytes (default half), then close
          reset      announce the full length, send "after" bytes (default half), wait
                     "pause_ms" (default 200, so the client is waiting in a read), then reset
                     the connection (SO_LINGER 0 + close sends an RST)
          stall      sleep "before_ms" before the status line; and/or, after "after" body bytes,
                     sleep "ms" before the rest
        Hostile answers (each ends by closing the connection unless said otherwise):
          length     200 with "Content-Length: <"length">" exactly as given (any text: "4294967296",
                     "-5", "abc"), then the whole file
          long       announce the file's length, send the file and "extra" more bytes (default
                     4096, "X"), without "Connection: close"
          chunked    200 with "Transfer-Encoding: chunked", the file in chunks of "chunk" bytes
                     (default 4096); with "length", also that Content-Length line
          http10     "HTTP/1.0 200 OK" without Content-Length, the body delimited by closing
          redirect   answer "status" (default 302) with "Location: <"location">" and a short body
          trickle    announce the file's length, then send one byte every "interval_ms" (default
                     1000) until the file is sent or the client is gone
        "times": N applies the rule to the next N matching requests only, after which the path
        is served normally again; without it the rule holds for every request.
        Byte ranges: a GET with "Range: bytes=N-" (N below the file's size) is answered 206 with
        "Content-Range: bytes N-<size-1>/<size>" and the rest of the file, as nginx does; the
        modes normal, short, reset and stall count their bytes ("bytes", "after") within that
        answer, and a reset that would come after the last byte is a normal end. N at or past
        the size gets 416. "range" in a rule changes that: "ignore" answers 200 with the whole
        file, "other-start" answers 206 for N + 1 onwards, "other-total" answers 206 with the
        right bytes but a Content-Range total one larger.
        A mode or a field this server does not know is refused (400), so a mistyped rule fails
        the test that sets it instead of quietly serving the file.
  POST /__control/state  {"server": "primary", "state": "up" | "down" | "blackhole"}
        down: the port is closed (connects are refused) and open connections are cut.
        blackhole: the port listens with a full backlog and never accepts, so a connect
        neither succeeds nor is refused until the client gives up.
        up: the port listens and serves again (same port number).
        The answer comes once the new state holds.
  POST /__control/clear  removes every rule.
  GET  /__control/log    the log file's content, once no request is being answered (waits at
                         most 10 s for that), so a client that has just been answered finds its
                         request in it.
  GET  /__control/lifeline  never answered; see --lifeline.
  POST /__control/quit   ends the server.
Answers: 200 with "ok\\n" (or the requested text), 400 with the reason for a bad request.
"""

import argparse
import json
import os
import select
import socket
import struct
import sys
import threading
import time
import urllib.parse

LOOPBACK = "127.0.0.1"
CHUNK = 1 << 20
LIFELINE_GRACE_S = 30.0
IDLE_WAIT_S = 10.0
RESET_PAUSE_MS = 200


class ClientGone(Exception):
    """The connection ended (cut by us or by the peer); the request is over."""


class Log:
    def __init__(self, path):
        self._lock = threading.Lock()
        self.path = path
        self._file = open(path, "a", encoding="utf-8", buffering=1) if path else None

    def write(self, *fields):
        if not self._file:
            return
        line = "\t".join(str(f) for f in fields) + "\n"
        with self._lock:
            self._file.write(line)
            self._file.flush()


# The fields each mode takes besides "path", "server", "mode", "times" and "range".
MODE_FIELDS = {
    "normal": (),
    "404": (),
    "status": ("status",),
    "no-length": (),
    "short": ("bytes",),
    "reset": ("after", "pause_ms"),
    "stall": ("before_ms", "after", "ms"),
    "length": ("length",),
    "long": ("extra",),
    "chunked": ("chunk", "length"),
    "http10": (),
    "redirect": ("status", "location"),
    "trickle": ("interval_ms",),
}
COMMON_FIELDS = ("path", "server", "mode", "times", "range")
RANGE_ANSWERS = ("honour", "ignore", "other-start", "other-total")


def check_rule(rule):
    """Raises ValueError for a rule this server would not carry out as written."""
    mode = rule.get("mode", "normal")
    if mode not in MODE_FIELDS:
        raise ValueError("unknown mode %r" % (mode,))
    unknown = sorted(set(rule) - set(COMMON_FIELDS) - set(MODE_FIELDS[mode]))
    if unknown:
        raise ValueError("mode %s takes no field %s" % (mode, ", ".join(unknown)))
    if rule.get("range", "honour") not in RANGE_ANSWERS:
        raise ValueError("unknown range answer %r" % (rule["range"],))


class Rules:
    """Per-path behaviour, keyed by (server name or "*", path)."""

    def __init__(self):
        self._lock = threading.Lock()
        self._rules = {}

    def set(self, server, path, rule):
        with self._lock:
            if rule.get("mode", "normal") == "normal" and "range" not in rule:
                self._rules.pop((server, path), None)
            else:
                self._rules[(server, path)] = dict(rule)

    def clear(self):
        with self._lock:
            self._rules.clear()

    def take(self, server, path):
        """The rule for this request, counting it against the rule's "times"."""
        with self._lock:
            for key in ((server, path), ("*", path)):
                rule = self._rules.get(key)
                if rule is None:
                    continue
                if "times" in rule:
                    if rule["times"] <= 0:
                        continue
                    rule["times"] -= 1
                return dict(rule)
        return {"mode": "normal"}


class VirtualServer:
    """One named port: its listener, its open connections and its state."""

    def __init__(self, app, name, port, host, root):
        self.app = app
        self.name = name
        self.port = port
        self.host = host.lower()
        self.root = os.path.realpath(root)
        self.state = "down"
        self._lock = threading.Lock()
        self._listener = None
        self._accept_thread = None
        self._connections = set()
        self._fillers = []

    # ---- state changes (serialised by the caller) -------------------------------------------

    def set_state(self, state):
        if state not in ("up", "down", "blackhole"):
            raise ValueError("unknown state " + state)
        self._close_everything()
        if state == "up":
            self._listen(backlog=64)
            self._accept_thread = threading.Thread(target=self._accept_loop, args=(self._listener,), daemon=True)
            self._accept_thread.start()
        elif state == "blackhole":
            self._listen(backlog=0)
            self._fill_backlog()
        self.state = state

    def _listen(self, backlog):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((LOOPBACK, self.port))
        sock.listen(backlog)
        self.port = sock.getsockname()[1]
        self._listener = sock

    def _fill_backlog(self):
        # Linux keeps backlog + 1 finished connections waiting for accept() and then drops new
        # SYNs, so the client retries for minutes. Connect until a probe no longer gets through.
        for _ in range(16):
            probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            probe.setblocking(False)
            probe.connect_ex((LOOPBACK, self.port))
            _, writable, _ = select.select([], [probe], [], 1.0)
            if not writable or probe.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                probe.close()
                return
            self._fillers.append(probe)
        raise RuntimeError("backlog of port %d does not fill" % self.port)

    def _close_everything(self):
        listener, self._listener = self._listener, None
        if listener is not None:
            if self._accept_thread is not None:
                # shutdown() wakes the blocked accept(); the accept thread then closes the socket.
                try:
                    listener.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                self._accept_thread.join()
                self._accept_thread = None
            else:
                listener.close()
        for filler in self._fillers:
            filler.close()
        self._fillers = []
        with self._lock:
            connections = list(self._connections)
        for conn in connections:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _accept_loop(self, listener):
        try:
            while True:
                try:
                    conn, _ = listener.accept()
                except OSError:
                    return
                # Head and body go out in separate writes; without this, Nagle's algorithm and
                # the client's delayed ACK hold every other answer on a kept-alive connection.
                conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                with self._lock:
                    self._connections.add(conn)
                threading.Thread(target=self._serve_connection, args=(conn,), daemon=True).start()
        finally:
            listener.close()

    # ---- requests ---------------------------------------------------------------------------

    def _serve_connection(self, conn):
        reader = conn.makefile("rb")
        try:
            while True:
                request = read_request(reader)
                if request is None:
                    return
                if not self._answer(conn, request):
                    return
        except (OSError, ClientGone, ValueError):
            return
        finally:
            with self._lock:
                self._connections.discard(conn)
            reader.close()
            try:
                conn.close()
            except OSError:
                pass

    def _answer(self, conn, request):
        """Answers one request; False when the connection must end afterwards."""
        method, target, version, headers, _ = request
        path = urllib.parse.unquote(target.split("?", 1)[0])
        hosts = headers.get("host", [])
        shown_host = ",".join(hosts) if hosts else "-"
        shown_range = ",".join(headers.get("range", [])) or "-"
        keep_alive = version == "HTTP/1.1" and "close" not in ",".join(headers.get("connection", [])).lower()
        sent = [0]
        head_status = [0]
        status = 0
        mode = "-"
        self.app.begin_answer()
        try:
            if len(hosts) != 1 or not self._is_my_host(hosts[0]):
                status = 400
                send_simple(conn, 400, "wrong virtual host\n", keep_alive, method, sent)
                return keep_alive
            if method not in ("GET", "HEAD"):
                status = 405
                send_simple(conn, 405, "method not allowed\n", keep_alive, method, sent)
                return keep_alive
            rule = self.app.rules.take(self.name, path)
            mode = rule.get("mode", "normal")
            file_path = self._file_for(path)
            status, keep_alive = serve(conn, method, file_path, rule, keep_alive, sent, headers.get("range", []),
                                       head_status)
            return keep_alive
        except (OSError, ClientGone):
            if status == 0:
                status = head_status[0] or 200
            raise ClientGone()
        finally:
            self.app.log.write(self.name, method, path, shown_host, status, sent[0], mode, shown_range)
            self.app.end_answer()

    def _is_my_host(self, value):
        value = value.strip().lower()
        if self.host == "*":
            return True
        return value == self.host or value == "%s:%d" % (self.host, self.port)

    def _file_for(self, path):
        if not path.startswith("/g/"):
            return None
        relative = path[3:]
        # As nginx resolves a request: doubled slashes and "." steps are nothing; ".." is refused.
        parts = [p for p in relative.replace("\\", "/").split("/") if p not in ("", ".")]
        if not parts or ".." in parts or ":" in relative:
            return None
        full = os.path.join(self.root, *parts)
        return full if os.path.isfile(full) else None


def read_request(reader):
    """(method, target, version, {lower-case name: [values]}) or None at the end of the stream."""
    line = reader.readline(65537)
    while line in (b"\r\n", b"\n"):  # tolerated blank lines between requests
        line = reader.readline(65537)
    if not line:
        return None
    parts = line.decode("latin-1").rstrip("\r\n").split(" ")
    if len(parts) != 3:
        raise ValueError("bad request line")
    headers = {}
    while True:
        raw = reader.readline(65537)
        if not raw:
            raise ClientGone()
        text = raw.decode("latin-1").rstrip("\r\n")
        if not text:
            break
        name, _, value = text.partition(":")
        headers.setdefault(name.strip().lower(), []).append(value.strip())
    length = int(headers.get("content-length", ["0"])[0] or 0)
    body = reader.read(length) if length else b""
    return parts[0], parts[1], parts[2], headers, body


def send_all(conn, data, sent=None):
    conn.sendall(data)
    if sent is not None:
        sent[0] += len(data)


def head_bytes(status, fields, keep_alive):
    reasons = {200: "OK", 206: "Partial Content", 400: "Bad Request", 404: "Not Found", 405: "Method Not Allowed",
               416: "Range Not Satisfiable"}
    lines = ["HTTP/1.1 %d %s" % (status, reasons.get(status, "Status"))]
    lines += ["%s: %s" % kv for kv in fields]
    if not keep_alive:
        lines.append("Connection: close")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def send_simple(conn, status, text, keep_alive, method, sent):
    body = text.encode("utf-8")
    send_all(conn, head_bytes(status, [("Content-Type", "text/plain"), ("Content-Length", len(body))], keep_alive))
    if method != "HEAD":
        send_all(conn, body, sent)


def send_file_part(conn, handle, count, sent):
    """Sends the next `count` bytes of the open file (zero-copy where the system allows)."""
    while count > 0:
        # socket.sendfile starts at its offset argument (0 unless given), not at the file's position.
        done = conn.sendfile(handle, offset=handle.tell(), count=min(count, CHUNK))
        if done == 0:
            raise ClientGone()
        sent[0] += done
        count -= done


def reset_connection(conn):
    # A zero linger time makes close() discard the unsent data and send an RST.
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()


HOSTILE_MODES = ("length", "long", "chunked", "http10", "redirect", "trickle")


def serve_hostile(conn, method, file_path, rule, sent):
    """The answers a careless mirror or an attacker on the path may send. Returns the status; the
    connection always ends afterwards."""
    mode = rule["mode"]
    if mode == "redirect":
        status = int(rule.get("status", 302))
        body = b"moved\n"
        fields = [("Location", rule.get("location", "/")), ("Content-Type", "text/plain"),
                  ("Content-Length", len(body))]
        send_all(conn, head_bytes(status, fields, False))
        if method != "HEAD":
            send_all(conn, body, sent)
        return status
    if file_path is None:
        send_simple(conn, 404, "not found\n", False, method, sent)
        return 404
    with open(file_path, "rb") as handle:
        data = handle.read()
    fields = [("Content-Type", "application/octet-stream")]
    if mode == "length":
        fields.append(("Content-Length", str(rule["length"])))
    elif mode in ("long", "trickle"):
        fields.append(("Content-Length", len(data)))
    elif mode == "chunked":
        fields.append(("Transfer-Encoding", "chunked"))
        if "length" in rule:
            fields.append(("Content-Length", str(rule["length"])))
    if mode == "http10":
        head = ("\r\n".join(["HTTP/1.0 200 OK"] + ["%s: %s" % kv for kv in fields]) + "\r\n\r\n").encode("latin-1")
    else:
        # "long" leaves out "Connection: close" so that the client may take the extra bytes for
        # the start of the next answer on a kept-alive connection.
        head = head_bytes(200, fields, mode == "long")
    send_all(conn, head)
    if method == "HEAD":
        return 200
    if mode == "long":
        send_all(conn, data + b"X" * int(rule.get("extra", 4096)), sent)
    elif mode == "chunked":
        size = max(1, int(rule.get("chunk", 4096)))
        for at in range(0, len(data), size):
            piece = data[at:at + size]
            send_all(conn, b"%x\r\n" % len(piece))
            send_all(conn, piece, sent)
            send_all(conn, b"\r\n")
        send_all(conn, b"0\r\n\r\n")
    elif mode == "trickle":
        interval = rule.get("interval_ms", 1000) / 1000.0
        for at in range(len(data)):
            send_all(conn, data[at:at + 1], sent)
            time.sleep(interval)
    else:
        send_all(conn, data, sent)
    try:
        conn.shutdown(socket.SHUT_WR)
    except OSError:
        pass
    return 200


def range_start(values):
    """N of a single "bytes=N-" range, else None (other range forms are served whole)."""
    if len(values) != 1:
        return None
    value = values[0].strip().lower()
    if not value.startswith("bytes=") or not value.endswith("-"):
        return None
    number = value[len("bytes="):-1].strip()
    return int(number) if number.isdigit() else None


def serve(conn, method, file_path, rule, keep_alive, sent, range_values=(), head_status=None):
    """Answers a request for a file under a rule. Returns (status, keep the connection); the
    status also goes to head_status[0] as soon as the head is sent, for a request that ends in a
    reset."""
    mode = rule.get("mode", "normal")
    if mode in HOSTILE_MODES:
        return serve_hostile(conn, method, file_path, rule, sent), False
    if mode == "stall" and rule.get("before_ms"):
        time.sleep(rule["before_ms"] / 1000.0)
    if mode == "404" or file_path is None:
        send_simple(conn, 404, "not found\n", keep_alive, method, sent)
        return 404, keep_alive
    if mode == "status":
        status = int(rule.get("status", 500))
        send_simple(conn, status, "status %d\n" % status, keep_alive, method, sent)
        return status, keep_alive

    size = os.path.getsize(file_path)
    status = 200
    offset = 0
    fields = [("Content-Type", "application/octet-stream")]
    start = range_start(range_values) if mode != "no-length" else None
    answer = rule.get("range", "honour")
    if start is not None and answer != "ignore":
        if start >= size:
            send_simple(conn, 416, "range not satisfiable\n", keep_alive, method, sent)
            return 416, keep_alive
        status = 206
        offset = min(size - 1, start + 1) if answer == "other-start" else start
        total = size + 1 if answer == "other-total" else size
        fields.append(("Content-Range", "bytes %d-%d/%d" % (offset, size - 1, total)))
    rest = size - offset
    if mode == "no-length":
        keep_alive = False
    else:
        fields.append(("Content-Length", rest))
    if mode in ("short", "reset"):
        keep_alive = False
    send_all(conn, head_bytes(status, fields, keep_alive))
    if head_status is not None:
        head_status[0] = status
    if method == "HEAD":
        return status, keep_alive

    with open(file_path, "rb") as handle:
        handle.seek(offset)
        if mode == "short":
            send_file_part(conn, handle, min(rest, int(rule.get("bytes", size // 2))), sent)
            conn.shutdown(socket.SHUT_WR)
            return status, False
        if mode == "reset":
            part = int(rule.get("after", size // 2))
            send_file_part(conn, handle, min(rest, part), sent)
            if part >= rest:
                # The line held until the last byte: a normal end.
                conn.shutdown(socket.SHUT_WR)
                return status, False
            # An RST that arrives while the bytes before it still wait to be read can end up read
            # as a normal close (Wine's socket layer takes the pending error). The pause lets the
            # client drain them and wait in a read, which the RST then fails.
            time.sleep(rule.get("pause_ms", RESET_PAUSE_MS) / 1000.0)
            reset_connection(conn)
            raise ClientGone()
        if mode == "stall" and "after" in rule:
            first = min(rest, int(rule["after"]))
            send_file_part(conn, handle, first, sent)
            time.sleep(rule.get("ms", 0) / 1000.0)
            send_file_part(conn, handle, rest - first, sent)
        else:
            send_file_part(conn, handle, rest, sent)
    if mode == "no-length":
        conn.shutdown(socket.SHUT_WR)
    return status, keep_alive


class App:
    def __init__(self, args):
        self.log = Log(args.log)
        self.rules = Rules()
        self.servers = {}
        self._state_lock = threading.Lock()
        self._lifelines = 0
        self._lifeline_seen = False
        self._lifeline_lock = threading.Lock()
        self._idle = threading.Condition()
        self._answering = 0
        for served in args.serve:
            name, _, rest = served.partition("=")
            port, host, root = rest.split(":", 2)
            if not name or name in self.servers or name == "control":
                raise SystemExit("bad --serve " + served)
            self.servers[name] = VirtualServer(self, name, int(port), host, root)
        self.initial_states = dict(s.split("=", 1) for s in args.state)
        self.control_port = args.control

    def start(self):
        for name, server in self.servers.items():
            server.set_state("up" if self.initial_states.get(name) is None else self.initial_states[name])
        control = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        control.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        control.bind((LOOPBACK, self.control_port or 0))
        control.listen(16)
        self.control_port = control.getsockname()[1]
        threading.Thread(target=self._control_loop, args=(control,), daemon=True).start()

    def begin_answer(self):
        with self._idle:
            self._answering += 1

    def end_answer(self):
        with self._idle:
            self._answering -= 1
            self._idle.notify_all()

    def wait_idle(self, timeout):
        with self._idle:
            self._idle.wait_for(lambda: self._answering == 0, timeout)

    def ready_line(self):
        ports = " ".join("%s=%d" % (name, s.port) for name, s in self.servers.items())
        return "ready %s control=%d" % (ports, self.control_port)

    # ---- control port -------------------------------------------------------------------------

    def _control_loop(self, listener):
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=self._control_connection, args=(conn,), daemon=True).start()

    def _control_connection(self, conn):
        reader = conn.makefile("rb")
        try:
            request = read_request(reader)
            if request is None:
                return
            method, target, _, _, body = request
            if target == "/__control/lifeline":
                self._hold_lifeline(conn)
                return
            try:
                status, text = 200, self._control(method, target, body)
            except (ValueError, KeyError, TypeError) as error:
                status, text = 400, "%s\n" % error
            payload = text.encode("utf-8")
            conn.sendall(head_bytes(status, [("Content-Type", "text/plain"), ("Content-Length", len(payload))], False)
                         + payload)
            if target == "/__control/quit":
                shutdown_now()
        except (OSError, ClientGone, ValueError):
            pass
        finally:
            reader.close()
            conn.close()

    def _control(self, method, target, body):
        data = json.loads(body.decode("utf-8")) if body else {}
        if method == "POST" and target == "/__control/rule":
            server = data.get("server", "*")
            if server != "*" and server not in self.servers:
                raise KeyError("no server " + server)
            if not str(data.get("path", "")).startswith("/"):
                raise ValueError("rule needs a path")
            check_rule(data)
            self.rules.set(server, data["path"], data)
            return "ok\n"
        if method == "POST" and target == "/__control/state":
            with self._state_lock:
                self.servers[data["server"]].set_state(data["state"])
            return "ok\n"
        if method == "POST" and target == "/__control/clear":
            self.rules.clear()
            return "ok\n"
        if method == "GET" and target == "/__control/log":
            self.wait_idle(IDLE_WAIT_S)
            if not self.log.path:
                return ""
            with open(self.log.path, encoding="utf-8") as log:
                return log.read()
        if method == "POST" and target == "/__control/quit":
            return "ok\n"
        raise ValueError("unknown control request %s %s" % (method, target))

    def _hold_lifeline(self, conn):
        with self._lifeline_lock:
            self._lifelines += 1
            self._lifeline_seen = True
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass
        with self._lifeline_lock:
            self._lifelines -= 1
            last = self._lifelines == 0
        if last:
            shutdown_now()

    def watch_first_lifeline(self):
        time.sleep(LIFELINE_GRACE_S)
        with self._lifeline_lock:
            if not self._lifeline_seen:
                shutdown_now()


def shutdown_now():
    sys.stdout.flush()
    os._exit(0)


def detach_stdio():
    null = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)
    os.close(null)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--serve", action="append", default=[], metavar="NAME=PORT:HOST:ROOT")
    parser.add_argument("--control", type=int, default=0)
    parser.add_argument("--log")
    parser.add_argument("--ready-file")
    parser.add_argument("--state", action="append", default=[], metavar="NAME=STATE")
    parser.add_argument("--detach", action="store_true")
    parser.add_argument("--lifeline", action="store_true")
    args = parser.parse_args()

    app = App(args)
    app.start()
    line = app.ready_line()
    if args.ready_file:
        temporary = args.ready_file + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            out.write(line + "\n")
        os.replace(temporary, args.ready_file)
    print(line, flush=True)
    if args.detach:
        detach_stdio()
    if args.lifeline:
        threading.Thread(target=app.watch_first_lifeline, daemon=True).start()
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
