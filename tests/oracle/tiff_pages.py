#!/usr/bin/python3
"""Makes TIFF test images with Pillow and decodes TIFF files with Pillow.

Usage:
  tiff_pages.py make MODE WIDTH HEIGHT OUT_FILE
      writes an uncompressed TIFF of a fixed pattern in a Pillow mode
      (1, L, LA, I;16, P, RGB, RGBA, CMYK), one strip.
  tiff_pages.py pixels FILE [PAGE]
      prints "MODE HEX": the page's pixels as Pillow decodes them; mode 1
      and P are given as L and RGB, 16-bit gray as I;16 little-endian.
"""
import sys

from PIL import Image, TiffImagePlugin


def pattern(mode, width, height):
    bands = len(Image.new(mode, (1, 1)).getbands())
    data = bytearray()
    for y in range(height):
        for x in range(width):
            for b in range(bands):
                data.append((x * 37 + y * 91 + b * 73 + x * y * 5) % 256)
    return bytes(data)


def make(mode, width, height, out):
    if mode == "I;16":
        words = bytearray()
        for y in range(height):
            for x in range(width):
                v = (x * 2731 + y * 6007 + x * y * 13) % 65536
                words += v.to_bytes(2, "little")
        image = Image.frombytes("I;16", (width, height), bytes(words))
    elif mode == "1":
        image = Image.frombytes("L", (width, height), pattern("L", width, height))
        image = image.point(lambda v: 255 if v > 127 else 0).convert("1")
    elif mode == "P":
        image = Image.frombytes("RGB", (width, height), pattern("RGB", width, height))
        image = image.quantize(colors=200)
    else:
        image = Image.frombytes(mode, (width, height), pattern(mode, width, height))
    TiffImagePlugin.WRITE_LIBTIFF = False
    image.save(out, compression="raw", dpi=(72, 72))


def pixels(path, page):
    image = Image.open(path)
    image.seek(page)
    mode = image.mode
    if mode == "1":
        image, mode = image.convert("L"), "L"
    elif mode == "P":
        image, mode = image.convert("RGB"), "RGB"
    data = image.tobytes()
    if mode == "I;16B":
        data = bytes(b for i in range(0, len(data), 2) for b in (data[i + 1], data[i]))
    if mode.startswith("I;16"):
        mode = "I;16"
    print(mode, data.hex() or "-")


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    else:
        pixels(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)


if __name__ == "__main__":
    main()
