"""Pillow as an independent PNG codec.

decode FILE                      prints "width height rgba-hex" of the image
                                 (16-bit gray as its high bytes)
encode MODE WIDTH HEIGHT HEX OUT writes the RGBA pixels HEX as a PNG of MODE
                                 ("1", "L", "LA", "P", "PT" (palette with a
                                 transparent entry), "RGB", "RGBA", "I16")
"""
import sys

from PIL import Image


def decode(path):
    image = Image.open(path)
    image.load()
    if image.mode.startswith("I"):
        data = bytearray()
        for v in image.getdata():
            data += bytes((v >> 8, v >> 8, v >> 8, 255))
        print(image.width, image.height, data.hex())
        return
    rgba = image.convert("RGBA")
    print(rgba.width, rgba.height, rgba.tobytes().hex())


def encode(mode, width, height, pixels, out):
    size = (int(width), int(height))
    image = Image.frombytes("RGBA", size, bytes.fromhex(pixels))
    if mode == "I16":
        gray = image.convert("L")
        image = Image.new("I;16", size)
        image.putdata([v * 257 for v in gray.getdata()])
    elif mode == "P":
        image = image.convert("RGB").quantize(colors=256)
    elif mode == "PT":
        image = image.convert("RGB").quantize(colors=255)
        image.info["transparency"] = 0
        image.save(out, format="PNG", transparency=0)
        return
    else:
        image = image.convert(mode)
    image.save(out, format="PNG")


if __name__ == "__main__":
    if sys.argv[1] == "decode":
        decode(sys.argv[2])
    else:
        encode(*sys.argv[2:7])
