#!/usr/bin/python3
"""Writes a bilevel image as a CCITT-compressed TIFF file with Pillow (libtiff).

Usage: tiff_ccitt.py WIDTH HEIGHT ROWS_HEX COMPRESSION OUT_FILE

ROWS_HEX holds the rows, (WIDTH + 7) // 8 bytes each, top row first, the
leftmost pixel in the most significant bit; libtiff codes 0 bits as white
runs. COMPRESSION is a Pillow name: tiff_ccitt, group3 or group4.
"""
import sys

from PIL import Image


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    rows = bytes.fromhex(sys.argv[3])
    image = Image.frombytes("1", (width, height), rows)
    image.save(sys.argv[5], compression=sys.argv[4])


if __name__ == "__main__":
    main()
