#!/usr/bin/env python3
"""A SatNOGS-DB-like HTTP server for the tests, on 127.0.0.1 only.

It records every request and answers from a script, so a test states what the server does:

  fake_http_server.py --port-file PORT_FILE --log LOG.jsonl --script SCRIPT.json [--port N]

SCRIPT.json:
  {"POST": [reply, ...], "POST_default": reply, "GET": [reply, ...], "GET_default": reply,
   "token": "KEY", "routes": {"GET /ping": reply, "POST /api/telemetry": reply}}
A route answers every request of that method and path (the query aside) with its reply, as a
server's router does (InfluxDB's /ping, a path that redirects). Other replies of a method are used
in order, then its default (201 with an empty body for POST, 404 for GET). A reply: {"status": 201, "body": "...", "headers": {"Retry-After": "1"},
"delay": 0.5 (seconds before answering), "close": true (close the connection after the status
line, mid-reply), "repeat": 3 (used this many times)}. "{base}" in a body or header value becomes
http://127.0.0.1:PORT, "{port}" the port. With "token", a GET without "Authorization: Token KEY" gets 401.

Every request is appended to LOG.jsonl as {"method", "path", "query", "headers", "body",
"client"} before it is answered; "client" is the peer's "host:port", the same for every request
of one kept-alive connection. The port is written to PORT_FILE (via a rename) once the server listens.
"""
import argparse
import json
import os
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Script:
    def __init__(self, data):
        self.lock = threading.Lock()
        self.queues = {}
        for method in ("POST", "GET"):
            queue = []
            for reply in data.get(method, []):
                queue.extend([reply] * int(reply.get("repeat", 1)))
            self.queues[method] = queue
        self.defaults = {"POST": data.get("POST_default", {"status": 201}),
                         "GET": data.get("GET_default", {"status": 404})}
        self.token = data.get("token")
        self.routes = data.get("routes", {})

    def next_reply(self, method, path):
        route = self.routes.get("%s %s" % (method, path))
        if route is not None:
            return route
        with self.lock:
            queue = self.queues.get(method, [])
            if queue:
                return queue.pop(0)
            return self.defaults.get(method, {"status": 405})


def make_handler(script, log_path, log_lock):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            parts = urllib.parse.urlsplit(self.path)
            entry = {"method": self.command, "path": parts.path, "query": parts.query,
                     "headers": {k: v for k, v in self.headers.items()},
                     "body": body.decode("utf-8", "replace"),
                     "client": "%s:%d" % self.client_address[:2]}
            with log_lock:
                with open(log_path, "a", encoding="utf-8") as log:
                    log.write(json.dumps(entry) + "\n")
            if script.token is not None and self.command == "GET" and \
                    self.headers.get("Authorization") != "Token " + script.token:
                reply = {"status": 401, "body": '{"detail":"Invalid token."}'}
            else:
                reply = script.next_reply(self.command, parts.path)
            time.sleep(float(reply.get("delay", 0)))
            base = "http://127.0.0.1:%d" % self.server.server_address[1]
            status = int(reply.get("status", 200))
            if reply.get("close"):
                self.wfile.write(b"HTTP/1.1 %d X\r\nContent-Length: 100\r\n\r\n{" % status)
                self.wfile.flush()
                self.close_connection = True
                return
            port = str(self.server.server_address[1])

            def filled(text):
                return text.replace("{base}", base).replace("{port}", port)

            payload = filled(reply.get("body", "")).encode("utf-8")
            self.send_response(status)
            for name, value in reply.get("headers", {}).items():
                self.send_header(name, filled(value))
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

        do_GET = handle_any
        do_POST = handle_any

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = Script(json.load(f))
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(script, args.log,
                                                                         threading.Lock()))
    server.daemon_threads = True
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
