#!/usr/bin/env python3
"""Writes the sample case of `make demo`: a small disk image captured in four
segments (image.001 to image.004) and the hash log the imaging tool wrote for
it. Segment 3 was damaged after capture, so its line no longer matches."""
import hashlib
import os

SEGMENT_BYTES = 40960          # 80 sectors of 512 bytes
here = os.path.dirname(os.path.abspath(__file__))

def segment_bytes(k):
    # A deterministic pattern: each sector names its segment and its number.
    out = bytearray()
    for sector in range(SEGMENT_BYTES // 512):
        text = ("segment %d sector %d " % (k, sector)).encode()
        out += (text * (512 // len(text) + 1))[:512]
    return bytes(out)

lines = []
for k in range(1, 5):
    data = segment_bytes(k)
    first = (k - 1) * SEGMENT_BYTES // 512
    last = first + SEGMENT_BYTES // 512 - 1
    lines.append("%d %d | %d | %s\n" % (k, first, last, hashlib.md5(data).hexdigest()))
    if k == 3:
        data = data[:1000] + b"X" + data[1001:]   # the damage
    with open(os.path.join(here, "image.%03d" % k), "wb") as f:
        f.write(data)

with open(os.path.join(here, "image_hashes.log"), "w", newline="\n") as f:
    f.writelines(lines)
