"""Pillow as an independent PCX codec.

decode FILE                      prints "width height rgb-hex" of the image
encode MODE WIDTH HEIGHT HEX OUT writes the RGB pixels HEX as a PCX of MODE
                                 ("1", "L", "P" or "RGB")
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
    image.save(out, format="PCX")


if __name__ == "__main__":
    if sys.argv[1] == "decode":
        decode(sys.argv[2])
    else:
        encode(*sys.argv[2:7])
