#!/usr/bin/env python3
"""Writes a TS file repeated N times with continuous PTS/PCR and continuity counters, so a
decoder sees one long broadcast rather than a stream that jumps back at every seam."""
import sys

PACKET = 188


def pts_at(data, offset):
    b = data[offset:offset + 5]
    return ((b[0] >> 1) & 7) << 30 | b[1] << 22 | (b[2] >> 1) << 15 | b[3] << 7 | b[4] >> 1


def put_pts(data, offset, value):
    value &= (1 << 33) - 1
    flags = data[offset] & 0xF0
    data[offset] = flags | ((value >> 29) & 0x0E) | 1
    data[offset + 1] = (value >> 22) & 0xFF
    data[offset + 2] = ((value >> 14) & 0xFE) | 1
    data[offset + 3] = (value >> 7) & 0xFF
    data[offset + 4] = ((value << 1) & 0xFE) | 1


def main():
    source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = open(source, 'rb').read()
    packets = [bytearray(data[i:i + PACKET]) for i in range(0, len(data) - PACKET + 1, PACKET)]
    packets = [p for p in packets if p[0] == 0x47]
    pts_values = []
    for p in packets:
        start = 4 + (1 + p[4] if p[3] & 0x20 else 0)
        if p[1] & 0x40 and start + 14 <= PACKET and p[start:start + 3] == b'\x00\x00\x01' and p[start + 7] & 0x80:
            pts_values.append(pts_at(p, start + 9))
    span = (max(pts_values) - min(pts_values) + 3600) if pts_values else 0
    counters = {}
    with open(target, 'wb') as out:
        for round_ in range(count):
            shift = span * round_
            for original in packets:
                p = bytearray(original)
                pid = (p[1] & 0x1F) << 8 | p[2]
                if p[3] & 0x10:  # payload: the continuity counter runs on across seams
                    if round_ == 0 or pid not in counters:
                        counters[pid] = p[3] & 0x0F
                    else:
                        counters[pid] = (counters[pid] + 1) & 0x0F
                        p[3] = (p[3] & 0xF0) | counters[pid]
                start = 4 + (1 + p[4] if p[3] & 0x20 else 0)
                if p[3] & 0x20 and p[4] >= 7 and p[5] & 0x10:  # PCR
                    base = p[6] << 25 | p[7] << 17 | p[8] << 9 | p[9] << 1 | p[10] >> 7
                    base = (base + shift) & ((1 << 33) - 1)
                    p[6], p[7], p[8], p[9] = base >> 25 & 0xFF, base >> 17 & 0xFF, base >> 9 & 0xFF, base >> 1 & 0xFF
                    p[10] = (p[10] & 0x7F) | (base & 1) << 7
                if p[1] & 0x40 and start + 14 <= PACKET and p[start:start + 3] == b'\x00\x00\x01':
                    if p[start + 7] & 0x80:
                        put_pts(p, start + 9, pts_at(p, start + 9) + shift)
                    if p[start + 7] & 0x40 and start + 19 <= PACKET:
                        put_pts(p, start + 14, pts_at(p, start + 14) + shift)
                out.write(p)


if __name__ == '__main__':
    main()
