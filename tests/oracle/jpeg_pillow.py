"""Pillow as an independent JPEG codec.

write MODE WIDTH HEIGHT HEX OUT  writes the RGB pixels HEX as a JPEG of MODE
                                 ("RGB", "L", "CMYK"), quality 90
info FILE                        prints "mode width height" of a JPEG
"""
import sys

from PIL import Image


def write(mode, width, height, pixels, out):
    image = Image.frombytes("RGB", (int(width), int(height)), bytes.fromhex(pixels))
    image.convert(mode).save(out, format="JPEG", quality=90)


def info(path):
    image = Image.open(path)
    image.load()
    print(image.mode, image.width, image.height)


if __name__ == "__main__":
    {"write": write, "info": info}[sys.argv[1]](*sys.argv[2:])
