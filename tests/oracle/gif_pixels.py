"""Pillow as an independent GIF codec.

decode FILE                        prints "width height rgb-hex alpha-hex" of the
                                   first frame ("-" for no transparency)
encode WIDTH HEIGHT HEX OUT [I]    writes the RGB pixels HEX (at most 256
                                   colours) as a GIF; "I": interlaced
"""
import sys

from PIL import Image


def decode(path):
    image = Image.open(path)
    image.load()
    transparent = "transparency" in image.info
    rgba = image.convert("RGBA")
    rgb = rgba.convert("RGB")
    alpha = rgba.getchannel("A").tobytes().hex() if transparent else "-"
    print(rgb.width, rgb.height, rgb.tobytes().hex(), alpha)


def encode(width, height, pixels, out, flags=""):
    image = Image.frombytes("RGB", (int(width), int(height)), bytes.fromhex(pixels))
    image = image.quantize(colors=256, method=Image.Quantize.FASTOCTREE)
    image.save(out, format="GIF", interlace="I" in flags)


if __name__ == "__main__":
    if sys.argv[1] == "decode":
        decode(sys.argv[2])
    else:
        encode(*sys.argv[2:])
