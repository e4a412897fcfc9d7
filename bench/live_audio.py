#!/usr/bin/env python3
"""okris-cli --audio udp:127.0.0.1:PORT at 48 kHz, measured.

  bench/live_audio.py BIN_DIR [--long-seconds 3600]

1. Latency and CPU: a generated pass (make-sample-capture, okris-modulate, raw S16LE) sent in
   datagrams of 1,024 samples at the pace of real time, per modem (9600, 1200, auto on the 9600
   pass). Latency is from sending the datagram that holds a frame's last sample to okris-cli's
   stderr line for its record; CPU is okris-cli's user+system time over the wall time it ran.
2. Memory: LONG seconds of audio (the pass again and again) sent as fast as it is decoded (the
   sender waits while the socket's receive queue holds over 256 KiB), okris-cli's VmRSS sampled
   every tenth of the stream.
"""
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

RATE = 48000
SAMPLES = 1024
BYTES = 2 * SAMPLES


def frame_ends(raw, baud):
    """Sample index after each frame's closing flag: okris-modulate leaves silence between frames
    and sends 4 flags after each, the first of which closes the frame."""
    ends, last, start = [], None, None
    count = len(raw) // 2
    for k in range(count):
        if raw[2 * k] or raw[2 * k + 1]:
            if last is not None and k - last > 2400:
                ends.append(last + 1)
            last = k
    if last is not None:
        ends.append(last + 1)
    trailing_flags = 3 * 8 * RATE // baud
    return [end - trailing_flags for end in ends]


def free_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def receive_queue(port):
    wanted = "0100007F:%04X" % port
    with open("/proc/net/udp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[1] == wanted:
                return int(fields[4].split(":")[1], 16)
    return 0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Cli:
    def __init__(self, bin_dir, folder, modem, port):
        self.source = "udp:127.0.0.1:%d" % port
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, "okris-cli"), "--audio", self.source, "--modem", modem,
             "--record", "rec", "--csv", "out.csv"],
            cwd=folder, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True, bufsize=1)
        self.records = []  # arrival time of each record line
        self.lines = []
        self.ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.ready.wait(30):
            raise SystemExit("okris-cli did not start receiving: " + "".join(self.lines))

    def _read(self):
        for line in self.process.stderr:
            now = time.monotonic()
            self.lines.append(line)
            if "receiving audio on" in line:
                self.ready.set()
            if re.match(r"okris-cli: record \d+:", line):
                self.records.append(now)

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        self.process.wait(120)
        time.sleep(0.1)


def real_time(bin_dir, folder, raw, modem, baud):
    port = free_port()
    cli = Cli(bin_dir, folder, modem, port)
    ends = frame_ends(raw, baud)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sent_at = {}  # datagram index -> monotonic time sent
    cpu_before = cpu_seconds(cli.process.pid)
    began = time.monotonic()
    count = (len(raw) + BYTES - 1) // BYTES
    for k in range(count):
        due = began + k * SAMPLES / RATE
        pause = due - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        sender.sendto(raw[k * BYTES:(k + 1) * BYTES], ("127.0.0.1", port))
        sent_at[k] = time.monotonic()
    time.sleep(0.5)
    wall = time.monotonic() - began
    cpu = cpu_seconds(cli.process.pid) - cpu_before
    records = list(cli.records)
    cli.stop()
    # Frames that are no beacon make no record line, so a record is matched to the frame end sent
    # nearest to it in time (frames are 0.5 s of silence apart). The end is estimated from the
    # samples: slightly negative values are that estimate's error, not time travel.
    latencies = []
    end_times = sorted(sent_at[(e - 1) // SAMPLES] for e in ends)
    for arrival in records:
        nearest = min(end_times, key=lambda t: abs(arrival - t))
        latencies.append(1000 * (arrival - nearest))
    latencies.sort()
    print("%-5s real time: %.1f s of audio in %.1f s, %d records, okris-cli CPU %.2f s = %.1f %% of "
          "one core; latency ms: min %.1f median %.1f max %.1f" % (
              modem, len(raw) / 2 / RATE, wall, len(records), cpu, 100 * cpu / wall,
              latencies[0], latencies[len(latencies) // 2], latencies[-1]))


def long_stream(bin_dir, folder, raw, modem, seconds):
    port = free_port()
    cli = Cli(bin_dir, folder, modem, port)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    total = int(seconds * RATE) // SAMPLES
    per_pass = len(raw) // BYTES
    samples = []
    began = time.monotonic()
    for k in range(total):
        while receive_queue(port) > (256 << 10):
            time.sleep(0.0005)
        at = (k % per_pass) * BYTES
        sender.sendto(raw[at:at + BYTES], ("127.0.0.1", port))
        if k % (total // 10) == 0 or k == total - 1:
            samples.append((k * SAMPLES / RATE, rss_kib(cli.process.pid)))
    while receive_queue(port) > 0:
        time.sleep(0.01)
    wall = time.monotonic() - began
    records = len(cli.records)
    cli.stop()
    print("%-5s %.0f s of audio sent as fast as decoded: %.1f s wall (%.0fx real time), %d records; "
          "VmRSS KiB at audio second: %s" % (
              modem, seconds, wall, seconds / wall, records,
              ", ".join("%.0f:%d" % s for s in samples)))


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    long_seconds = 3600.0
    if "--long-seconds" in sys.argv:
        long_seconds = float(sys.argv[sys.argv.index("--long-seconds") + 1])
    with tempfile.TemporaryDirectory() as folder:
        run = lambda *args: subprocess.run([os.path.join(bin_dir, args[0])] + list(args[1:]),
                                           cwd=folder, check=True, capture_output=True)
        run("make-sample-capture", "--seed", "5", "--beacons", "12", "--out", "sent.kss")
        raws = {}
        for modem in ("9600", "1200"):
            run("okris-modulate", "--modem", modem, "--format", "raw", "sent.kss", modem + ".raw")
            with open(os.path.join(folder, modem + ".raw"), "rb") as f:
                raws[modem] = f.read()
        for modem, baud in (("9600", 9600), ("1200", 1200), ("auto", 9600)):
            real_time(bin_dir, folder, raws[str(baud)], modem, baud)
        for modem, raw in (("9600", raws["9600"]), ("auto", raws["1200"])):
            long_stream(bin_dir, folder, raw, modem, long_seconds)


if __name__ == "__main__":
    main()
