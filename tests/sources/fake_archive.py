#!/usr/bin/python3
"""A stand-in for a remote archive, for the network tests.

Listens on 127.0.0.1, decodes every message it receives and prints it as one
JSON line on standard output (a query's password is never printed, only its
length), and answers each request on a new connection to the address and port
of the request's return block, with the block echoed byte for byte as the
reply's first field:

  211 -> 212 the catalog's patients, with our own address pushed as the route
  213 -> 214 the file's bytes        215 -> 216 the range's bytes, flag 1 echoed
  217 -> 218 the catalog's header rows of that path
  221 -> 222 ""    231 -> 222 ""    233 -> 235 the deleted folder names

--host and --port choose where it listens (default 127.0.0.1, any port).

Paths are confined to the catalog's root: a path that leaves it is refused
(printed, no reply). A ping (201) on a connection is answered with 202.

Commands, one JSON object per line on standard input:
  {"cmd": "send", "port": P, "type": T, "fields": {...}}   one message to
      127.0.0.1:P on a new connection (fields as printed for that type)
  {"cmd": "ping", "port": P, "then": {...send...}}          a ping first on
      the same connection, its reply printed, then the message
  {"cmd": "drop_connections"}   closes every accepted connection
  {"cmd": "quit"}

--mode changes every reply: silent (none), twice, late (after 300 ms),
changed_block (request id + 1), close_mid_body, wrong_magic, huge_length
(announces 0xFFFFFFFF), truncated_field (the last field cut, the header
counting what is sent), ping_first (a ping on the reply connection first),
steady (the header at once, then the body at --rate bytes a second, a piece
every 20 ms), trickle (the first reply: the header and the first --prefix
bytes of the body at once, printed as trickling, then one byte every
--every-ms; every later reply whole; a trickle the other side cuts is printed
as send_failed with the bytes it sent).
--mode answer_resends withholds the first send of each read (215, 217: its
path and range), printed as withheld, and answers the same read when it comes
again: an archive too busy to answer a read before the other side gives it up
once.
--ranges N answers the first N range requests (215) and no later one, each
of which is printed as withheld: an archive that stops in the middle of a
series' frames.

Hostile modes, each sized by --count N:
  idle         before its first reply, opens N connections to the reply's
               address that send nothing; each closed by the other side is
               printed as idle_closed
  oversized    a query (211) is answered by a patient list of one patient
               with N minimal series (some 12 bytes each on the wire),
               a header request (217) by N minimal header rows
  repeated     every reply is sent N times
  unknown_ids  every reply is followed by N patient lists of one patient,
               each with a return block whose request id is another one
  hoard        a query (211) is answered by N patient lists at once, each on
               a connection of its own, any other request by one reply; each
               announces --length bytes (the reply, then zeros) and sends the
               first --prefix bytes at once, printed as hoarding, then
               --piece bytes (one by default) every --every-ms; each cut by
               the other side is printed
               as hoard_cut with the bytes it sent; --later M more lists
               follow --later-ms after the first N; with --hoard-lists only
               the lists hoard, every other reply being sent whole at once

--send-buffer N sets the send buffer (SO_SNDBUF) of the reply connections, so
that a reply the other side does not read stops the sender within N bytes or
so: a reply's piece that cannot be sent for 10 s is given up (send_failed).

Written from the message tables only; Python standard library only.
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

MAGIC = b"QVN\x00"

# Field layouts: B buffer (hex), S short string, W word, L long, Y byte,
# F12 the 12 filter texts, E7 the 7 edit texts, NW / NL names counted by a
# word / a long, ROWS header rows to the end, PATIENTS the nested list.
LAYOUTS = {
    201: [],
    202: [("S", "address")],
    211: [("B", "block"), ("F12", "filters"), ("S", "user"), ("S", "password")],
    212: [("B", "block"), ("B", "route"), ("PATIENTS", "patients")],
    213: [("B", "route"), ("B", "block"), ("S", "path")],
    214: [("B", "block"), ("B", "data")],
    215: [("B", "route"), ("B", "block"), ("S", "path"), ("L", "offset"), ("L", "count"),
          ("Y", "flag1"), ("Y", "flag2")],
    216: [("B", "block"), ("B", "data"), ("Y", "flag")],
    217: [("B", "route"), ("B", "block"), ("S", "path")],
    218: [("B", "block"), ("ROWS", "rows")],
    221: [("B", "route"), ("B", "block"), ("NL", "names")],
    222: [("B", "block"), ("S", "text")],
    231: [("B", "route"), ("B", "block"), ("NW", "names"), ("E7", "edits"), ("F12", "filters")],
    233: [("B", "route"), ("B", "block"), ("NW", "names"), ("F12", "filters")],
    235: [("B", "buffer"), ("NW", "names")],
}


def text_bytes(text):
    return text.encode("latin-1")


class Writer:
    def __init__(self):
        self.out = bytearray()

    def short(self, text):
        raw = text_bytes(text)[:255]
        self.out += bytes([len(raw)]) + raw

    def buffer(self, hex_text):
        raw = bytes.fromhex(hex_text)
        self.out += struct.pack("<I", len(raw)) + raw

    def word(self, n):
        self.out += struct.pack("<H", n)

    def long(self, n):
        self.out += struct.pack("<I", n)

    def byte(self, n):
        self.out += bytes([n])


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if n > len(self.data) - self.pos:
            raise ValueError("field runs past the body's end")
        part = self.data[self.pos:self.pos + n]
        self.pos += n
        return part

    def short(self):
        n = self.take(1)[0]
        return self.take(n).decode("latin-1")

    def buffer(self):
        (n,) = struct.unpack("<I", self.take(4))
        return self.take(n).hex()

    def word(self):
        return struct.unpack("<H", self.take(2))[0]

    def long(self):
        return struct.unpack("<I", self.take(4))[0]

    def byte(self):
        return self.take(1)[0]

    def at_end(self):
        return self.pos >= len(self.data)


def encode(msg_type, fields):
    if "_body" in fields:  # already written
        return fields["_body"]
    w = Writer()
    for kind, name in LAYOUTS[msg_type]:
        value = fields.get(name)
        if kind == "B":
            w.buffer(value or "")
        elif kind == "S":
            w.short(value or "")
        elif kind == "W":
            w.word(value)
        elif kind == "L":
            w.long(value)
        elif kind == "Y":
            w.byte(value)
        elif kind in ("F12", "E7"):
            count = 12 if kind == "F12" else 7
            texts = list(value or []) + [""] * count
            for text in texts[:count]:
                w.short(text)
        elif kind in ("NW", "NL"):
            (w.word if kind == "NW" else w.long)(len(value))
            for text in value:
                w.short(text)
        elif kind == "ROWS":
            for tag, length, text in value:
                w.long(tag)
                w.long(length)
                w.short(text)
        elif kind == "PATIENTS":
            w.word(len(value))
            for patient in value:
                for text in patient["texts"]:
                    w.short(text)
                w.word(len(patient["studies"]))
                for study in patient["studies"]:
                    for text in study["texts"]:
                        w.short(text)
                    w.word(len(study["series"]))
                    for series in study["series"]:
                        w.word(series["images"])
                        for text in series["texts"]:
                            w.short(text)
                        w.short(series["folder"])
                        w.byte(series["status"])
    return bytes(w.out)


def decode(msg_type, body):
    r = Reader(body)
    fields = {}
    for kind, name in LAYOUTS[msg_type]:
        if kind == "B":
            fields[name] = r.buffer()
        elif kind == "S":
            fields[name] = r.short()
        elif kind == "L":
            fields[name] = r.long()
        elif kind == "Y":
            fields[name] = r.byte()
        elif kind in ("F12", "E7"):
            fields[name] = [r.short() for _ in range(12 if kind == "F12" else 7)]
        elif kind in ("NW", "NL"):
            count = r.word() if kind == "NW" else r.long()
            fields[name] = [r.short() for _ in range(count)]
        elif kind == "ROWS":
            rows = []
            while not r.at_end():
                rows.append([r.long(), r.long(), r.short()])
            fields[name] = rows
        elif kind == "PATIENTS":
            patients = []
            for _ in range(r.word()):
                patient = {"texts": [r.short() for _ in range(5)], "studies": []}
                for _ in range(r.word()):
                    study = {"texts": [r.short() for _ in range(9)], "series": []}
                    for _ in range(r.word()):
                        images = r.word()
                        series = {"images": images, "texts": [r.short() for _ in range(8)]}
                        series["folder"] = r.short()
                        series["status"] = r.byte()
                        study["series"].append(series)
                    patient["studies"].append(study)
                patients.append(patient)
            fields[name] = patients
    return fields


def header(msg_type, length, magic=MAGIC):
    return magic + bytes([msg_type, 0, 0, 0]) + struct.pack(">I", length)


def receive_exactly(conn, n):
    data = bytearray()
    while len(data) < n:
        part = conn.recv(min(n - len(data), 65536))
        if not part:
            return None
        data += part
    return bytes(data)


class Archive:
    def __init__(self, catalog, mode, host="127.0.0.1", port=0, ranges=None, count=100, rate=131072,
                 prefix=1024, every_ms=200.0, length=0, piece=1, later=0, later_ms=0.0, hoard_lists=False,
                 send_buffer=0):
        self.host = host
        self.hoard_lists = hoard_lists
        self.send_buffer = max(0, send_buffer)
        self.later = max(0, later)
        self.later_delay = max(0.0, later_ms / 1000.0)
        self.length = length
        self.piece = max(1, piece)
        self.rate = max(1, rate)
        self.prefix = max(0, prefix)
        self.every = max(0.001, every_ms / 1000.0)
        self.trickled = False
        self.count = count
        self.idle = []
        self.ranges_left = ranges
        self.sent_once = set()
        self.catalog = catalog
        self.mode = mode
        self.root = os.path.realpath(catalog.get("root", "."))
        self.print_lock = threading.Lock()
        self.connections = []
        self.conn_lock = threading.Lock()
        self.next_conn = 1
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]

    def emit(self, event):
        with self.print_lock:
            sys.stdout.write(json.dumps(event, sort_keys=True) + "\n")
            sys.stdout.flush()

    # Receiving side.
    def serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with self.conn_lock:
                conn_id = self.next_conn
                self.next_conn += 1
                self.connections.append(conn)
            self.emit({"event": "connection", "conn": conn_id})
            threading.Thread(target=self.receive, args=(conn, conn_id), daemon=True).start()

    def receive(self, conn, conn_id):
        try:
            while True:
                head = receive_exactly(conn, 12)
                if head is None or head[:4] != MAGIC:
                    break
                msg_type = head[4]
                (length,) = struct.unpack(">I", head[8:12])
                if msg_type == 201:
                    address = conn.getpeername()[0]
                    w = Writer()
                    w.short(address)
                    conn.sendall(header(202, len(w.out)) + bytes(w.out))
                    continue
                body = receive_exactly(conn, length)
                if body is None:
                    break
                self.handle(msg_type, body, conn_id)
        except OSError:
            pass
        finally:
            conn.close()
            self.emit({"event": "closed", "conn": conn_id})

    def handle(self, msg_type, body, conn_id):
        if msg_type not in LAYOUTS:
            self.emit({"event": "unknown", "type": msg_type, "conn": conn_id})
            return
        try:
            fields = decode(msg_type, body)
        except ValueError as error:
            self.emit({"event": "malformed", "type": msg_type, "error": str(error)})
            return
        shown = dict(fields)
        if "password" in shown:
            shown["password_length"] = len(shown.pop("password"))
        self.emit({"event": "received", "type": msg_type, "fields": shown, "conn": conn_id,
                   "length": len(body)})
        if self.mode == "answer_resends" and msg_type in (215, 217):
            request = (msg_type, fields["path"], fields.get("offset"), fields.get("count"))
            if request not in self.sent_once:
                self.sent_once.add(request)
                self.emit({"event": "withheld", "type": msg_type, "conn": conn_id})
                return
        reply = self.answer(msg_type, fields)
        if msg_type == 215 and self.ranges_left is not None:
            if self.ranges_left == 0:
                self.emit({"event": "withheld", "type": msg_type, "conn": conn_id})
                return
            self.ranges_left -= 1
        if reply is not None and self.mode != "silent":
            block = bytes.fromhex(fields["block"])
            threading.Thread(target=self.reply, args=(block, reply), daemon=True).start()

    def confined(self, path):
        full = os.path.realpath(os.path.join(self.root, path.replace("\\", "/").lstrip("/")))
        if full != self.root and not full.startswith(self.root + os.sep):
            self.emit({"event": "refused", "path": path})
            return None
        return full

    def answer(self, msg_type, fields):
        block = fields.get("block", "")
        if self.mode == "oversized" and msg_type == 211:
            # Written at once rather than field by field (a study holds at
            # most 65535 series on the wire): one image, 8 empty texts, an
            # empty folder, status 0.
            w = Writer()
            w.buffer(block)
            w.buffer(socket.inet_aton(self.host).hex())
            w.word(1)
            for text in ["BIG", "", "", "", ""]:
                w.short(text)
            sizes = [min(60000, self.count - n) for n in range(0, self.count, 60000)]
            w.word(len(sizes))
            for size in sizes:
                w.out += bytes(9) + struct.pack("<H", size) + (struct.pack("<H", 1) + bytes(10)) * size
            return 212, {"_body": bytes(w.out)}
        if self.mode == "oversized" and msg_type == 217:
            w = Writer()
            w.buffer(block)
            w.out += (struct.pack("<II", 0x00100010, 0) + bytes(1)) * self.count
            return 218, {"_body": bytes(w.out)}
        if msg_type == 211:
            route = socket.inet_aton(self.host).hex()
            return 212, {"block": block, "route": route, "patients": self.catalog.get("patients", [])}
        if msg_type in (213, 215):
            full = self.confined(fields["path"])
            if full is None:
                return None
            try:
                with open(full, "rb") as f:
                    data = f.read()
            except OSError:
                data = b""
            if msg_type == 213:
                return 214, {"block": block, "data": data.hex()}
            part = data[fields["offset"]:fields["offset"] + fields["count"]]
            return 216, {"block": block, "data": part.hex(), "flag": fields["flag1"]}
        if msg_type == 217:
            if self.confined(fields["path"]) is None:
                return None
            return 218, {"block": block, "rows": self.catalog.get("headers", {}).get(fields["path"], [])}
        if msg_type in (221, 231):
            return 222, {"block": block, "text": ""}
        if msg_type == 233:
            return 235, {"buffer": block, "names": fields["names"]}
        return None

    # Sending side.
    def reply(self, block, reply):
        msg_type, fields = reply
        if len(block) < 10:
            self.emit({"event": "no_address", "block": block.hex()})
            return
        (port,) = struct.unpack("<H", block[4:6])
        host = ".".join(str(b) for b in block[6:10])
        if self.mode == "late":
            time.sleep(0.3)
        if self.mode == "idle" and not self.idle:
            self.open_idle(host, port)
        if self.mode == "changed_block":
            (request,) = struct.unpack("<I", block[:4])
            changed = struct.pack("<I", (request + 1) & 0xFFFFFFFF) + block[4:]
            key = "buffer" if msg_type == 235 else "block"
            fields = dict(fields, **{key: changed.hex()})
        body = encode(msg_type, fields)
        if self.mode == "hoard" and (msg_type == 212 or not self.hoard_lists):
            body += bytes(max(0, self.length - len(body)))
            for _ in range(self.count if msg_type == 212 else 1):
                threading.Thread(target=self.hoard, args=(host, port, msg_type, body), daemon=True).start()
            if msg_type == 212 and self.later > 0:
                def later():
                    for _ in range(self.later):
                        threading.Thread(target=self.hoard, args=(host, port, msg_type, body), daemon=True).start()
                timer = threading.Timer(self.later_delay, later)
                timer.daemon = True
                timer.start()
            return
        times = {"twice": 2, "repeated": self.count}.get(self.mode, 1)
        for _ in range(times):
            self.send_to(host, port, msg_type, body, ping_first=self.mode == "ping_first")
        if self.mode == "unknown_ids":
            self.flood(host, port, block)

    def open_idle(self, host, port):
        """Connections that never send a byte, each watched for its close."""
        for _ in range(self.count):
            try:
                conn = socket.create_connection((host, port), timeout=10)
            except OSError as error:
                self.emit({"event": "idle_failed", "error": str(error)})
                continue
            conn.settimeout(None)
            self.idle.append(conn)
            threading.Thread(target=self.watch_idle, args=(conn,), daemon=True).start()
        self.emit({"event": "idle_open", "count": len(self.idle)})

    def watch_idle(self, conn):
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass
        self.emit({"event": "idle_closed"})

    def flood(self, host, port, block):
        """Patient lists whose request ids were never asked for, sent one
        after another on one connection."""
        (request,) = struct.unpack("<I", block[:4])
        patients = [{"texts": ["STRAY", "STRAY^ONE", "", "", ""], "studies": []}]
        data = bytearray()
        for i in range(1, self.count + 1):
            other = struct.pack("<I", (request + 0x9E3779B9 * i) & 0xFFFFFFFF or 1) + block[4:]
            body = encode(212, {"block": other.hex(), "route": socket.inet_aton(self.host).hex(),
                                "patients": patients})
            data += header(212, len(body)) + body
        try:
            with socket.create_connection((host, port), timeout=10) as conn:
                conn.settimeout(120)  # the other side takes them one by one
                conn.sendall(bytes(data))
                conn.shutdown(socket.SHUT_WR)
                while conn.recv(4096):
                    pass
            self.emit({"event": "flooded", "count": self.count})
        except OSError as error:
            self.emit({"event": "send_failed", "type": 212, "error": str(error)})

    def connect(self, host, port):
        conn = socket.create_connection((host, port), timeout=10)
        if self.send_buffer > 0:
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, self.send_buffer)
        return conn

    def send_to(self, host, port, msg_type, body, ping_first=False):
        sent = 0
        try:
            with self.connect(host, port) as conn:
                if ping_first:
                    conn.sendall(header(201, 0))
                    head = receive_exactly(conn, 12)
                    (length,) = struct.unpack(">I", head[8:12])
                    answer = decode(head[4], receive_exactly(conn, length))
                    self.emit({"event": "ping_reply", "type": head[4], "fields": answer})
                mode = self.mode
                if mode == "wrong_magic":
                    conn.sendall(header(msg_type, len(body), b"QVX\x00") + body)
                elif mode == "huge_length":
                    conn.sendall(header(msg_type, 0xFFFFFFFF) + body)
                elif mode == "close_mid_body":
                    conn.sendall(header(msg_type, len(body)) + body[:len(body) // 2])
                elif mode == "truncated_field":
                    cut = body[:-1]
                    conn.sendall(header(msg_type, len(cut)) + cut)
                elif mode == "trickle" and self.take_trickle():
                    first = header(msg_type, len(body)) + body[:self.prefix]
                    conn.sendall(first)
                    sent = len(first)
                    self.emit({"event": "trickling", "type": msg_type, "length": len(body)})
                    for at in range(self.prefix, len(body)):
                        time.sleep(self.every)
                        conn.sendall(body[at:at + 1])
                        sent += 1
                elif mode == "steady":
                    conn.sendall(header(msg_type, len(body)))
                    piece = max(1, self.rate // 50)
                    for at in range(0, len(body), piece):
                        time.sleep(0.02)
                        conn.sendall(body[at:at + piece])
                else:
                    conn.sendall(header(msg_type, len(body)) + body)
                conn.shutdown(socket.SHUT_WR)
                # Wait for the peer to close, so that the message is taken
                # before this side goes away.
                while conn.recv(4096):
                    pass
            self.emit({"event": "sent", "type": msg_type, "length": len(body)})
        except OSError as error:
            self.emit({"event": "send_failed", "type": msg_type, "error": str(error), "sent": sent})

    def hoard(self, host, port, msg_type, body):
        sent = 0
        try:
            with self.connect(host, port) as conn:
                first = header(msg_type, len(body)) + body[:self.prefix]
                conn.sendall(first)
                sent = len(first)
                self.emit({"event": "hoarding", "type": msg_type, "length": len(body)})
                for at in range(self.prefix, len(body), self.piece):
                    # Between pieces, a close by the other side is seen at once.
                    if select.select([conn], [], [], self.every)[0] and not conn.recv(1):
                        raise OSError("closed by the other side")
                    piece = body[at:at + self.piece]
                    conn.sendall(piece)
                    sent += len(piece)
            self.emit({"event": "sent", "type": msg_type, "length": len(body)})
        except OSError as error:
            self.emit({"event": "hoard_cut", "type": msg_type, "error": str(error), "sent": sent})

    def take_trickle(self):
        """True for the first reply of the trickle mode only."""
        with self.print_lock:
            first = not self.trickled
            self.trickled = True
            return first

    def command(self, line):
        cmd = json.loads(line)
        if cmd["cmd"] == "send":
            body = encode(cmd["type"], cmd["fields"])
            self.send_to("127.0.0.1", cmd["port"], cmd["type"], body)
        elif cmd["cmd"] == "ping":
            then = cmd["then"]
            body = encode(then["type"], then["fields"])
            self.send_to("127.0.0.1", cmd["port"], then["type"], body, ping_first=True)
        elif cmd["cmd"] == "drop_connections":
            with self.conn_lock:
                for conn in self.connections:
                    try:
                        conn.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                self.connections = []
            self.emit({"event": "dropped"})
        elif cmd["cmd"] == "quit":
            return False
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--catalog", help="JSON file: root, patients, headers")
    parser.add_argument("--mode", default="normal")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (a loopback one)")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (0: any free one)")
    parser.add_argument("--ranges", type=int, default=None, help="range requests answered before it stops")
    parser.add_argument("--count", type=int, default=100, help="size of the hostile modes")
    parser.add_argument("--rate", type=int, default=131072, help="bytes a second of the steady mode")
    parser.add_argument("--prefix", type=int, default=1024, help="bytes the trickle mode sends at once")
    parser.add_argument("--every-ms", type=float, default=200,
                        help="ms between the trickle and hoard modes' bytes")
    parser.add_argument("--length", type=int, default=0, help="bytes each list of the hoard mode announces")
    parser.add_argument("--piece", type=int, default=1, help="bytes the hoard mode sends every --every-ms")
    parser.add_argument("--later", type=int, default=0, help="lists the hoard mode sends after --later-ms")
    parser.add_argument("--later-ms", type=float, default=0, help="ms before the hoard mode's later lists")
    parser.add_argument("--hoard-lists", action="store_true", help="the hoard mode hoards the lists only")
    parser.add_argument("--send-buffer", type=int, default=0, help="SO_SNDBUF of the reply connections")
    args = parser.parse_args()
    catalog = {}
    if args.catalog:
        with open(args.catalog, encoding="utf-8") as f:
            catalog = json.load(f)
    archive = Archive(catalog, args.mode, args.host, args.port, args.ranges, args.count, args.rate,
                      args.prefix, args.every_ms, args.length, args.piece, args.later, args.later_ms,
                      args.hoard_lists, args.send_buffer)
    threading.Thread(target=archive.serve, daemon=True).start()
    archive.emit({"event": "ready", "port": archive.port})
    for line in sys.stdin:
        if line.strip() and not archive.command(line):
            break


if __name__ == "__main__":
    main()
