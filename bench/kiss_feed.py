#!/usr/bin/env python3
"""A KISS TCP server on 127.0.0.1 for the live soak benchmarks.

    kiss_feed.py --port-file F (--capture C | --junk COUNT SIZE | --idle)
                 [--disconnect-every N] [--outage PID_FILE FROM TO --record-folder DIR]
                 [--done-file D]

It writes the port it listens on to F, then serves the frames of the capture C exactly as they
stand in the file (stuffed, FEND-separated) as fast as the client reads them. With
--disconnect-every N it closes the connection after every N frames and serves the next N to the
next connection, so a client that reconnects receives every frame once. With --outage, once frame
FROM has been sent it sets the soft file-size limit of the process whose PID is in PID_FILE to
what that process has written so far into its capture in DIR (prlimit; a soft limit needs no
privilege to lift), and lifts it once frame TO has been sent: a write outage in the middle of the
run. --junk sends COUNT frames of SIZE bytes of 0x55 instead; --idle sends nothing. After the
last frame it creates D and keeps the connection open until the client closes it.
"""
import argparse
import os
import socket
import subprocess
import sys


def frames_of(path):
    with open(path, "rb") as f:
        data = f.read()
    for piece in data.split(b"\xc0"):
        if piece:
            yield b"\xc0" + piece + b"\xc0"


def limit_file_size(pid_file, limit):
    with open(pid_file) as f:
        pid = f.read().strip()
    value = "unlimited" if limit is None else str(limit)
    subprocess.run(["prlimit", "--pid", pid, f"--fsize={value}:"], check=True)


def written_so_far(folder):
    return max(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder)
               if n.endswith(".kss"))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port-file", required=True)
    p.add_argument("--capture")
    p.add_argument("--junk", nargs=2, type=int, metavar=("COUNT", "SIZE"))
    p.add_argument("--idle", action="store_true")
    p.add_argument("--disconnect-every", type=int, default=0)
    p.add_argument("--outage", nargs=3, metavar=("PID_FILE", "FROM", "TO"))
    p.add_argument("--record-folder", help="where the client writes its capture (--outage)")
    p.add_argument("--done-file", help="created once the last frame has been sent")
    args = p.parse_args()

    if args.capture:
        frames = frames_of(args.capture)
    elif args.junk:
        count, size = args.junk
        frames = (b"\xc0" + b"\x55" * size + b"\xc0" for _ in range(count))
    else:
        frames = iter(())

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.getsockname()[1]))
    os.rename(args.port_file + ".tmp", args.port_file)

    sent = 0
    outage_from = int(args.outage[1]) if args.outage else -1
    outage_to = int(args.outage[2]) if args.outage else -1
    exhausted = False
    while True:
        conn, _ = server.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        in_connection = 0
        batch = []
        batch_bytes = 0
        while not exhausted:
            frame = next(frames, None)
            if frame is None:
                exhausted = True
                break
            batch.append(frame)
            batch_bytes += len(frame)
            sent += 1
            in_connection += 1
            boundary = sent in (outage_from, outage_to) or (
                args.disconnect_every and in_connection == args.disconnect_every)
            if batch_bytes >= 1 << 16 or boundary:
                conn.sendall(b"".join(batch))
                batch, batch_bytes = [], 0
            if sent == outage_from:
                limit_file_size(args.outage[0], written_so_far(args.record_folder))
            if sent == outage_to:
                limit_file_size(args.outage[0], None)
            if args.disconnect_every and in_connection == args.disconnect_every:
                break
        if batch:
            conn.sendall(b"".join(batch))
        if exhausted:
            if args.done_file:
                open(args.done_file, "w").close()
            # Held open until the client has what it wants and leaves.
            while conn.recv(4096):
                pass
            conn.close()
            return 0
        conn.shutdown(socket.SHUT_RDWR)
        conn.close()


if __name__ == "__main__":
    sys.exit(main())
