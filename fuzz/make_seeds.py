#!/usr/bin/env python3
"""Writes the seeds of the fuzz corpora that are cut from the broadcast samples.

usage: fuzz/make_seeds.py SAMPLES_DIR
Only small pieces are kept (a few kilobytes each); the other seeds are written by hand.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PACKET = 188


def packets(data):
    for at in range(0, len(data) - PACKET + 1, PACKET):
        if data[at] == 0x47:
            yield data[at:at + PACKET]


def pid_of(packet):
    return (packet[1] & 0x1F) << 8 | packet[2]


def payload_of(packet):
    control = packet[3] >> 4 & 3
    offset = 4 + (1 + packet[4] if control & 2 else 0)
    return packet[offset:] if control & 1 else b""


def pes_packets(data, pid):
    """Whole PES packets of the PID, in order."""
    found, current = [], None
    for packet in packets(data):
        if pid_of(packet) != pid:
            continue
        if packet[1] & 0x40:
            if current:
                found.append(bytes(current))
            current = bytearray()
        if current is not None:
            current += payload_of(packet)
    return found


def sections(data, pid):
    """First section of each table id on the PID, assembled across packets."""
    found, pending = {}, None
    for packet in packets(data):
        if pid_of(packet) != pid:
            continue
        payload = payload_of(packet)
        if packet[1] & 0x40:
            pending = bytearray(payload[1 + payload[0]:])
        elif pending is not None:
            pending += payload
        if pending is not None and len(pending) >= 3:
            length = 3 + ((pending[1] & 0x0F) << 8 | pending[2])
            if len(pending) >= length:
                found.setdefault(pending[0], bytes(pending[:length]))
                pending = None
    return list(found.values())


def write(target, name, content):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(content)


def demux_request(op, pid, table, mask, timeout_ms, flags, value=0):
    filt = bytes([table]) + bytes(15)
    msk = bytes([mask]) + bytes(15)
    return struct.pack(">II", op, pid) + filt + msk + struct.pack(">III", timeout_ms, flags, value)


def main():
    samples = sys.argv[1]
    with open(os.path.join(samples, "test-012.ts"), "rb") as f:
        ts012 = f.read()
    with open(os.path.join(samples, "test-018.ts"), "rb") as f:
        ts018 = f.read()

    # The reading thread sees whole PES packets of the teletext PID; page 889 selected.
    pes = pes_packets(ts012, 1068)
    for n, first in enumerate((0, len(pes) // 3, 2 * len(pes) // 3)):
        blocks = b"".join(pes[first:first + 12])[:184 * 24]
        write("packet_steps", "sample-012-part%d" % n, b"\x08\x89" + blocks)

    # PAT and PMT sections of both samples.
    for name, data, pids in (("012", ts012, (0, 160)), ("018", ts018, (0,))):
        for pid in pids:
            for section in sections(data, pid):
                write("table_parse", "sample-%s-pid%d-table%d" % (name, pid, section[0]), section)
    pat = sections(ts018, 0)[0]
    for k in range(8, len(pat) - 4, 4):
        program = pat[k] << 8 | pat[k + 1]
        pmt_pid = (pat[k + 2] & 0x1F) << 8 | pat[k + 3]
        for section in sections(ts018, pmt_pid):
            write("table_parse", "sample-018-pmt-program%d" % program, section)

    # The box's demux: a PAT filter with CRC check on the first packets; a PES tap on teletext.
    head = b"".join(list(packets(ts012))[:12])
    write("box_stream", "sample-012-pat-filter", demux_request(2, 0, 0x00, 0xFF, 2000, 1) + head)
    teletext = b"".join([p for p in packets(ts012) if pid_of(p) == 1068][:10])
    write("box_stream", "sample-012-teletext-tap", demux_request(2, 160, 0x02, 0xFF, 0, 3) + teletext)

    # Files for the box: the small two-service sample cut short, and one with garbage inside.
    write("box_ts_file", "sample-018-head", ts018[:PACKET * 24])
    cut = ts012[:PACKET * 16]
    write("box_ts_file", "sample-012-garbage", cut[:PACKET * 3 + 50] + b"\x47\x00garbage" + cut[PACKET * 3 + 50:])


if __name__ == "__main__":
    main()
