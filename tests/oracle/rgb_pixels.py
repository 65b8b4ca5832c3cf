"""Pillow as an independent codec of the formats it reads and writes.

decode FILE                      prints "width height rgb-hex" of the image
encode MODE WIDTH HEIGHT HEX OUT writes the RGB pixels HEX in MODE ("1", "L",
                                 "P", "RGB" or "RGBA") in the format that
                                 OUT's extension names
"""
import sys

from PIL import Image


def decode(path):
    image = Image.open(path)
    image.load()
    rgb = image.convert("RGB")
    print(rgb.width, rgb.height, rgb.tobytes().hex())


def encode(mode, width, height, pixels, out):
    image = Image.frombytes("RGB", (int(width), int(height)), bytes.fromhex(pixels))
    if mode == "P":
        image = image.quantize(colors=256)
    elif mode != "RGB":
        image = image.convert(mode)
    image.save(out)


if __name__ == "__main__":
    if sys.argv[1] == "decode":
        decode(sys.argv[2])
    else:
        encode(*sys.argv[2:7])
