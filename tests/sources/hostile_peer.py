#!/usr/bin/env python3
"""A hostile peer of the workstation's listener, run by the tests as a
separate process: many connections to the listener's port from loopback
addresses of its own choosing (each outgoing socket is bound to one of
--sources before it connects), written from the message tables alone.

Modes:
  chatter  --per-source connections from each source, each sending a ping
           (a header of type 201, no body) every --every-ms and reading what
           comes back; every --new-every-ms one more connection, from the
           sources in turn, that chatters too while it is kept (at most
           --max-open held at once).
  slow     --per-source connections from each source, each announcing a body
           of --length bytes (type 216), sending --prefix bytes of it at
           once and then --chunk bytes (default 1) every --every-ms.
  half     --per-source connections from each source, each sending the first
           5 bytes of a header and nothing more.

It prints {"event": "ready", "port": P} once the first connections are up,
{"event": "closed", "ms": T, "sent": S} for each connection the listener
closed (T: ms since it was opened, S: bytes of the message sent before;
slow and half modes), and on the command "report" (one JSON
line on standard input) {"event": "report", "opened": N, "closed": C,
"open": O}. A "quit" command, the end of input or --seconds end it.
"""

import argparse
import json
import os
import selectors
import socket
import sys
import time

MAGIC = b"QVN\x00"


def header(kind, length):
    return MAGIC + bytes([kind, 0, 0, 0]) + length.to_bytes(4, "big")


def emit(event, **fields):
    fields = dict(event=event, **fields)
    sys.stdout.write(json.dumps(fields) + "\n")
    sys.stdout.flush()


class Peer:
    def __init__(self, args):
        self.args = args
        self.sources = args.sources.split(",")
        self.selector = selectors.DefaultSelector()
        self.conns = {}  # socket -> state
        self.opened = 0
        self.closed = 0
        self.next_source = 0
        self.end = time.monotonic() + args.seconds
        self.selector.register(sys.stdin, selectors.EVENT_READ, "stdin")
        self.stdin_buffer = b""
        self.quit = False

    def open(self, source):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            s.bind((source, 0))
            s.connect((self.args.host, self.args.port))
        except OSError:
            s.close()
            return None
        s.setblocking(False)
        now = time.monotonic()
        state = {"opened": now, "due": now, "pending": b""}
        if self.args.mode == "slow":
            state["pending"] = header(216, self.args.length) + os.urandom(min(self.args.prefix, self.args.length))
            state["first"] = state["pending"]
            state["due"] = now + self.args.every_ms / 1000.0
        elif self.args.mode == "half":
            state["pending"] = header(216, self.args.length)[:5]
            state["first"] = state["pending"]
            state["due"] = float("inf")
        self.conns[s] = state
        self.selector.register(s, selectors.EVENT_READ, "peer")
        self.opened += 1
        return s

    def drop(self, s):
        state = self.conns.pop(s, None)
        if state is None:
            return
        self.selector.unregister(s)
        s.close()
        self.closed += 1
        if self.args.mode in ("slow", "half"):
            emit("closed", ms=int((time.monotonic() - state["opened"]) * 1000),
                 sent=len(state.get("first", b"")) + state.get("sent", 0))

    def flush(self, s, state):
        while state["pending"]:
            try:
                n = s.send(state["pending"])
            except BlockingIOError:
                return True
            except OSError:
                return False
            state["pending"] = state["pending"][n:]
        return True

    def command(self, line):
        try:
            cmd = json.loads(line).get("cmd", "")
        except ValueError:
            cmd = line.strip()
        if cmd == "report":
            emit("report", opened=self.opened, closed=self.closed, open=len(self.conns))
        elif cmd == "quit":
            self.quit = True

    def run(self):
        for source in self.sources:
            for _ in range(self.args.per_source):
                self.open(source)
        emit("ready", port=self.args.port, opened=self.opened)
        last_new = time.monotonic()
        while not self.quit and time.monotonic() < self.end:
            now = time.monotonic()
            wait = 0.05
            for s, state in list(self.conns.items()):
                if not self.flush(s, state):
                    self.drop(s)
                    continue
                if now >= state["due"]:
                    if self.args.mode == "chatter":
                        state["pending"] += header(201, 0)
                    else:
                        left = self.args.length - self.args.prefix - state.get("sent", 0)
                        n = max(0, min(self.args.chunk, left))
                        state["pending"] += b"\x01" * n
                        state["sent"] = state.get("sent", 0) + n
                    state["due"] = now + self.args.every_ms / 1000.0
                    if not self.flush(s, state):
                        self.drop(s)
                        continue
                wait = min(wait, max(0.0, state["due"] - now))
            if self.args.mode == "chatter" and self.args.new_every_ms > 0:
                if now - last_new >= self.args.new_every_ms / 1000.0 and len(self.conns) < self.args.max_open:
                    self.open(self.sources[self.next_source % len(self.sources)])
                    self.next_source += 1
                    last_new = now
                wait = min(wait, self.args.new_every_ms / 1000.0)
            for key, _ in self.selector.select(wait):
                if key.data == "stdin":
                    chunk = os.read(sys.stdin.fileno(), 4096)
                    if not chunk:
                        self.quit = True
                        break
                    self.stdin_buffer += chunk
                    while b"\n" in self.stdin_buffer:
                        line, self.stdin_buffer = self.stdin_buffer.split(b"\n", 1)
                        self.command(line.decode("utf-8", "replace"))
                    continue
                s = key.fileobj
                try:
                    data = s.recv(65536)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b""
                if not data:
                    self.drop(s)
        for s in list(self.conns):
            self.selector.unregister(s)
            s.close()
        self.conns.clear()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["chatter", "slow", "half"], required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--sources", default="127.0.0.1")
    parser.add_argument("--per-source", type=int, default=16)
    parser.add_argument("--every-ms", type=float, default=5)
    parser.add_argument("--new-every-ms", type=float, default=0)
    parser.add_argument("--max-open", type=int, default=200)
    parser.add_argument("--length", type=int, default=64 << 20)
    parser.add_argument("--prefix", type=int, default=0)
    parser.add_argument("--chunk", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    args.per_source = max(0, min(args.per_source, 256))
    args.max_open = max(0, min(args.max_open, 512))
    args.seconds = max(0.0, min(args.seconds, 120.0))
    Peer(args).run()


if __name__ == "__main__":
    main()
