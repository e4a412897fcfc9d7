#!/usr/bin/env python3
"""Counts the frames a receiver decoded from modulated audio against the frames sent.

    audio_frames.py SENT.hex atest OUTPUT.txt    frames of `atest -h` (its hex dumps)
    audio_frames.py SENT.hex kiss FOLDER         AX.25 frames of the *.kss captures in FOLDER

SENT.hex holds one sent frame a line in hex (okris-modulate --frames-hex). Prints
"MATCHED OTHER DECODED": sent frames decoded byte-exact (each counted once), decoded frames
equal to none sent, and all frames decoded.
"""
import pathlib
import re
import sys

DUMP_LINE = re.compile(r"^  ([0-9a-f]{3}):  ")


def atest_frames(path):
    """Each frame atest printed: the hex dump lines after a DECODED line, in order."""
    frames, current = [], None
    for line in pathlib.Path(path).read_text(errors="replace").splitlines():
        line = re.sub(r"\x1b\[[0-9;]*m", "", line)
        if "DECODED[" in line:
            if current is not None:
                frames.append(bytes(current))
            current = None
            continue
        match = DUMP_LINE.match(line)
        if match:
            if match.group(1) == "000" or current is None:
                if current is not None:
                    frames.append(bytes(current))
                current = []
            # 16 bytes in fixed columns; the text column after them may hold anything.
            current += [int(token, 16) for token in line[8:56].split()]
    if current is not None:
        frames.append(bytes(current))
    return frames


def unstuffed(piece):
    out, k = bytearray(), 0
    while k < len(piece):
        if piece[k] == 0xDB and k + 1 < len(piece) and piece[k + 1] in (0xDC, 0xDD):
            out.append(0xC0 if piece[k + 1] == 0xDC else 0xDB)
            k += 2
        else:
            out.append(piece[k])
            k += 1
    return bytes(out)


def kiss_frames(folder):
    """Data frames (type byte 0, taken off) of every capture in the folder."""
    frames = []
    for capture in sorted(pathlib.Path(folder).glob("*.kss")):
        data = capture.read_bytes()
        for piece in data.split(b"\xc0")[:-1]:  # bytes after the last FEND are no frame
            if not piece:
                continue
            frame = unstuffed(piece)
            if frame[0] == 0:
                frames.append(frame[1:])
    return frames


def main():
    sent_path, kind, source = sys.argv[1:4]
    sent = [bytes.fromhex(line) for line in pathlib.Path(sent_path).read_text().split()]
    decoded = atest_frames(source) if kind == "atest" else kiss_frames(source)
    sent_set = set(sent)
    matched = len(sent_set & set(decoded))
    other = sum(1 for frame in decoded if frame not in sent_set)
    print(matched, other, len(decoded))


if __name__ == "__main__":
    main()
