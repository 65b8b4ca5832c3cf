#!/usr/bin/python3
"""Expected carrier bytes after a hidden-data write.

Usage: hidden_layout.py WIDTH HEIGHT SIZE CARRIER_HEX PAYLOAD_HEX

CARRIER_HEX holds the carrier before the write: the first 3 * WIDTH bytes of
every row, top row first. PAYLOAD_HEX holds the payload bytes the writer
reads (at least the part that fits). Prints the carrier after the write as hex.
"""
import struct
import sys


def record_bytes(size, payload):
    if size == -1:
        header = b"\xff" * 8
    else:
        header = b"\x00" * 4 + struct.pack("<i", size)
    return header + payload


def set_bit(byte, bit):
    if bit == 1:
        return byte + 1 if byte % 2 == 0 else byte
    if byte % 2 == 1:
        return 254 if byte == 255 else byte + 1
    return byte


def write(width, height, size, carrier, payload):
    carrier = bytearray(carrier)
    assert len(carrier) == 3 * width * height
    record = record_bytes(size, payload)
    total = size + 8
    row_bytes = 3 * width
    complete = 0
    bit = 0
    pos = 0
    for _ in range(height):
        for _ in range(row_bytes):
            carrier[pos] = set_bit(carrier[pos], (record[complete] >> bit) & 1)
            pos += 1
            bit += 1
            if bit == 8:
                bit = 0
                complete += 1
                if complete == total:
                    return carrier
        if complete == total:
            return carrier
    return carrier


def main():
    width, height, size = (int(a) for a in sys.argv[1:4])
    carrier = bytes.fromhex(sys.argv[4])
    payload = bytes.fromhex(sys.argv[5]) if len(sys.argv) > 5 else b""
    print(write(width, height, size, carrier, payload).hex())


if __name__ == "__main__":
    main()
