#!/usr/bin/env python3
"""Turns hostsim call scripts into action streams of the live-session fuzz
target: calls, keys, hang-ups, closes, waits, host parameters and called
parties, in the target's byte format (see fuzzLiveSession.cpp, Host::Step).
What the target's host does on its own (prompts ending, tariff answers) is
left to it; prompts a caller waits for become short waits.

    callToActions.py OUT_DIR SCRIPT.call ...
"""
import os
import shlex
import struct
import sys

KEYS = "D1234567890*#ABC"
CALLEE = {"answers": 0, "busy": 1, "engaged": 1, "noanswer": 2, "nofreelines": 3, "badnumber": 3,
          "lineerror": 4, "flaky": 4}
PROMPT_WAIT_MS = 4000


def wait(ms):
    out = b""
    steps = max(0, int(ms)) // 100
    while steps > 0:
        n = min(steps, 1499)
        out += bytes([4]) + struct.pack("<H", n)
        steps -= n
    return out


def convert(path):
    names = {}
    out = b""
    now = 0.0

    def number(name):
        return names.setdefault(name, len(names) % 4)

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            try:
                w = shlex.split(line)
            except ValueError:
                continue
            cmd = w[0]
            if cmd == "at" and len(w) > 1:
                t = float(w[1])
                out += wait((t - now) * 1000)
                now = max(now, t)
            elif cmd == "run" and len(w) > 1:
                t = min(float(w[1]), now + 600)
                out += wait((t - now) * 1000)
                now = max(now, t)
            elif cmd == "param" and len(w) > 2:
                try:
                    value = struct.pack("<i", int(w[2]))
                except ValueError:
                    value = w[2].encode("cp1251", "replace")[:71]
                out += bytes([11, int(w[1]) % 40, len(value)]) + value
            elif cmd == "callee" and len(w) > 2 and w[2] in CALLEE:
                out += bytes([12, CALLEE[w[2]]])
            elif cmd == "call" and len(w) > 1:
                params = ""
                if "params" in w:
                    params = w[w.index("params") + 1].replace("|", "\r\n")
                extra = params.encode("cp1251", "replace")[:255]
                n = number(w[1])
                out += bytes([0, n, 0, 0, 3, len(extra)]) + extra
                out += bytes([1, n, 1])
            elif cmd in ("press", "after-prompt"):
                n = number(w[1])
                if cmd == "after-prompt":
                    out += wait(PROMPT_WAIT_MS)
                    now += PROMPT_WAIT_MS / 1000
                    if len(w) < 3 or w[2] == "none":
                        continue
                    if w[2] == "hangup":
                        out += bytes([6, n, 0])
                        continue
                    digits = w[3] if len(w) > 3 else ""
                else:
                    digits = w[2] if len(w) > 2 else ""
                codes = bytes(KEYS.index(c) for c in digits if c in KEYS)[:23]
                out += bytes([2, n, len(codes)]) + codes
            elif cmd in ("hangup", "hangup-random") and len(w) > 1:
                out += bytes([6, number(w[1]), 0])
            elif cmd == "close" and len(w) > 1:
                out += bytes([7, number(w[1])])
            elif cmd == "show-info" and len(w) > 1:
                out += bytes([9, number(w[1]), 199])
            elif cmd == "event" and len(w) > 2:
                try:
                    code = int(w[2], 0)
                except ValueError:
                    continue
                size, values = 13, []
                for a in w[3:]:
                    if a.startswith("size="):
                        size = int(a[5:], 0)
                    else:
                        values.append(int(a, 0) & 0xFFFFFFFF)
                body = struct.pack("<I", size) + b"".join(struct.pack("<I", v) for v in values)
                body = body.ljust(13, b"\0")[:255]
                out += bytes([14, number(w[1]) + 2]) + struct.pack("<I", code & 0xFFFFFFFF) + bytes([len(body)]) + body
    return out


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for path in sys.argv[2:]:
        name = os.path.splitext(os.path.basename(path))[0]
        with open(os.path.join(sys.argv[1], "call-" + name), "wb") as f:
            f.write(convert(path))


if __name__ == "__main__":
    main()
