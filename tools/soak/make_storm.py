#!/usr/bin/env python3
"""Makes the soak's storm stream: a broadcast sample whose teletext is corrupted.

usage: make_storm.py IN.ts OUT.ts [--pid 1068] [--seed N]

Every PES packet of the teletext PID is rewritten (same PID, PAT, PMT and clocks):
  - bit errors in data units (some correctable by Hamming 8/4, most not);
  - headers given random page and subpage numbers, and floods of extra headers with
    random addresses and a few rows, so the worker's page cache meets more pages than it
    may hold;
  - stuffing storms: runs of PES packets made of stuffing units only;
  - truncated PES packets: the transport packets after a packet's first are lost;
  - garbage bytes between transport packets, so the receiver must find the sync again.
The sample's own subtitles stay in the stream between the damage.
"""
import argparse
import random

PACKET = 188
UNIT = 46
HAMMING84 = [0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
             0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA]


def reverse_bits(byte):
    return int("{:08b}".format(byte)[::-1], 2)


def coded(nibble):
    """A Hamming 8/4 byte as the PES carries it (sent LSB first, so bit-reversed)."""
    return reverse_bits(HAMMING84[nibble & 15])


def odd_parity(byte):
    byte &= 0x7F
    return byte | (0 if bin(byte).count("1") % 2 else 0x80)


def split_packets(data):
    return [data[i:i + PACKET] for i in range(0, len(data) - PACKET + 1, PACKET) if data[i] == 0x47]


def pid_of(packet):
    return (packet[1] & 0x1F) << 8 | packet[2]


def payload_offset(packet):
    control = packet[3] >> 4 & 3
    return 4 + (1 + packet[4] if control & 2 else 0)


def header_unit(rng, magazine, page, subpage):
    p = bytearray(42)
    p[0] = coded(magazine & 7)            # packet 0: row bit clear
    p[1] = coded(0)
    p[2] = coded(page & 15)
    p[3] = coded(page >> 4 & 15)
    p[4] = coded(subpage & 15)
    p[5] = coded(subpage >> 4 & 7)
    p[6] = coded(0)
    p[7] = coded(rng.choice((0, 8)))      # C6 subtitle now and then
    p[8] = coded(0)
    p[9] = coded(0)
    for i in range(10, 42):
        p[i] = reverse_bits(odd_parity(rng.randrange(0x20, 0x7F)))
    return bytes([0x02, 0x2C, 0xE0 | 21, 0xE4]) + bytes(p)


def row_unit(rng, magazine, row):
    address = (magazine & 7) | (row & 1) << 3
    p = bytearray([coded(address), coded(row >> 1)])
    p += bytes(reverse_bits(odd_parity(rng.randrange(0x20, 0x7F))) for _ in range(40))
    return bytes([0x02, 0x2C, 0xE0 | 21, 0xE4]) + bytes(p)


def stuffing_unit():
    return bytes([0xFF, 0x2C]) + bytes([0xFF] * 44)


def flood_units(rng, count):
    units = []
    while len(units) < count:
        magazine = rng.randrange(1, 9)
        units.append(header_unit(rng, magazine, rng.randrange(0, 0x100), rng.randrange(0, 0x80)))
        units.append(row_unit(rng, magazine, rng.randrange(1, 24)))
    return units[:count]


def damage(rng, units):
    out = []
    for unit in units:
        unit = bytearray(unit)
        if unit[0] in (2, 3) and rng.random() < 0.3:
            for _ in range(rng.randrange(1, 4)):
                bit = rng.randrange(4 * 8, UNIT * 8)
                unit[bit // 8] ^= 0x80 >> (bit % 8)
        if unit[0] in (2, 3) and rng.random() < 0.1:
            # Two errors in one Hamming byte of the address or header: beyond correction.
            at = rng.randrange(4, 14)
            first, second = rng.sample(range(8), 2)
            unit[at] ^= (0x80 >> first) | (0x80 >> second)
        if unit[0] in (2, 3) and rng.random() < 0.2:
            # A random subpage (and now and then a random page) on whatever packet this is:
            # a header keeps its magazine.
            unit[8] = coded(rng.randrange(16))
            unit[9] = coded(rng.randrange(8))
            if rng.random() < 0.5:
                unit[6] = coded(rng.randrange(16))
                unit[7] = coded(rng.randrange(16))
        out.append(bytes(unit))
    return out


def make_pes(header, units):
    body = header + b"".join(units)
    length = len(body) - 6
    return body[:4] + bytes([length >> 8 & 0xFF, length & 0xFF]) + body[6:]


def packetize(pid, pes, continuity, template_header):
    packets = []
    for at in range(0, len(pes), 184):
        chunk = pes[at:at + 184]
        start = 0x40 if at == 0 else 0
        header = bytes([0x47, start | pid >> 8, pid & 0xFF, 0x10 | continuity[0]])
        continuity[0] = (continuity[0] + 1) & 15
        if len(chunk) < 184:
            stuffing = 184 - len(chunk) - 1
            adaptation = bytes([stuffing]) + (bytes([0]) + b"\xFF" * (stuffing - 1) if stuffing else b"")
            header = header[:3] + bytes([0x30 | (header[3] & 15)]) + adaptation
        packets.append(header + chunk)
    return packets


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--pid", type=int, default=1068)
    parser.add_argument("--seed", type=int, default=10)
    parser.add_argument("--flood", type=int, default=4, help="PES packets of random pages per PES packet")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    packets = split_packets(open(args.input, "rb").read())

    # Group the teletext PID's transport packets by PES packet.
    out, pes_packets, current = [], [], None
    for index, packet in enumerate(packets):
        if pid_of(packet) == args.pid:
            if packet[1] & 0x40:
                current = {"at": len(out), "payload": bytearray()}
                pes_packets.append(current)
                out.append(None)  # placeholder for the rewritten PES packet
            if current is not None:
                current["payload"] += packet[payload_offset(packet):]
            continue
        out.append([packet])

    continuity = [0]
    storm_left = 0
    for pes in pes_packets:
        payload = bytes(pes["payload"])
        header, units = payload[:UNIT], [payload[i:i + UNIT] for i in range(UNIT, len(payload) - UNIT + 1, UNIT)]
        units = damage(rng, units)
        extra = []
        roll = rng.random()
        if storm_left == 0 and roll < 0.03:
            storm_left = rng.randrange(5, 20)
        if storm_left:
            storm_left -= 1
            units = [stuffing_unit()] * len(units)
            extra.append(make_pes(header, [stuffing_unit()] * 39))
        # Each PES packet brings a flood of random pages: the cache must cap them.
        for _ in range(args.flood):
            extra.append(make_pes(header, damage(rng, flood_units(rng, 39))))
        rewritten = packetize(args.pid, make_pes(header, units), continuity, header)
        if rng.random() < 0.05 and len(rewritten) > 1:
            rewritten = rewritten[:1]  # truncated: the rest of the PES packet is lost
            continuity[0] = (continuity[0] + 3) & 15
        for piece in extra:
            rewritten += packetize(args.pid, piece, continuity, header)
        if rng.random() < 0.05:
            garbage = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 400)))
            rewritten[0] = garbage + rewritten[0]
        out[pes["at"]] = rewritten

    with open(args.output, "wb") as f:
        for group in out:
            for packet in group:
                f.write(packet)


if __name__ == "__main__":
    main()
