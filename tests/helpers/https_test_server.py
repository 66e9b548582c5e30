#!/usr/bin/python3
"""An HTTPS server for the tests of the program's downloads.

Usage: https_test_server.py ROOT CERT KEY LOG

Serves the files below ROOT on 127.0.0.1 at a free port, which it prints as
"port N" once it listens. Every request's path is appended to LOG. The first
part of a path may choose how the file is sent:
  /chunked/...  chunked transfer encoding, no Content-Length
  /short/...    the full Content-Length, but only the first half of the body
  /hold/...     a file longer than 10000 bytes: those first, then the rest once
                ROOT/release exists
  /status/N     status N with a short body
anything else is sent whole with its Content-Length; a missing file is a 404.
"""
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        parts = self.path.split("/", 2)
        mode = parts[1] if len(parts) > 2 else ""
        if mode == "status":
            self.send_plain(int(parts[2]), b"status\n")
            return
        rest = self.path
        if mode in ("chunked", "short", "hold"):
            rest = "/" + parts[2]
        name = os.path.normpath(os.path.join(self.server.root, rest.lstrip("/")))
        if not name.startswith(self.server.root) or not os.path.isfile(name):
            self.send_plain(404, b"not found\n")
            return
        with open(name, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(body), 4096):
                piece = body[i:i + 4096]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if mode == "short":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        if mode == "hold" and len(body) > 10000:
            self.wfile.write(body[:10000])
            self.wfile.flush()
            release = os.path.join(self.server.root, "release")
            while not os.path.exists(release):
                time.sleep(0.05)
            body = body[10000:]
        self.wfile.write(body)
        self.close_connection = True

    def send_plain(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True


def main():
    root, cert, key, log_path = sys.argv[1:5]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = os.path.realpath(root)
    server.log_path = log_path
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
