#!/usr/bin/env python3
"""A local RFC 3161 time-stamp server for the signing test: answers each POSTed time-stamp
query with `openssl ts -reply` under the given configuration. Listens on 127.0.0.1 at a free port
and prints the port on its first line. Usage: tsa_server.py <openssl ts configuration>"""
import http.server
import os
import subprocess
import sys
import tempfile

CONFIG = sys.argv[1]


class TimeStamps(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        with tempfile.TemporaryDirectory() as folder:
            query_file = os.path.join(folder, 'query.tsq')
            reply_file = os.path.join(folder, 'reply.tsr')
            with open(query_file, 'wb') as out:
                out.write(query)
            made = subprocess.run(['openssl', 'ts', '-reply', '-config', CONFIG, '-queryfile', query_file,
                                   '-out', reply_file], capture_output=True)
            if made.returncode != 0:
                self.send_error(500, made.stderr.decode(errors='replace')[:200])
                return
            with open(reply_file, 'rb') as reply:
                body = reply.read()
        self.send_response(200)
        self.send_header('Content-Type', 'application/timestamp-reply')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(('127.0.0.1', 0), TimeStamps)
print(server.server_port, flush=True)
server.serve_forever()
