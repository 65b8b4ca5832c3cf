"""Pillow as an independent codec of icons, multi-page PCX and Photoshop files.

decode FILE INDEX OUT                    writes the red, green, blue, alpha
                                         bytes of image INDEX (the file's
                                         own order) to OUT; prints "w h"
encode_ico KIND MODE WIDTH HEIGHT IN OUT writes the RGBA bytes of IN, in
                                         MODE, as an icon of one image, KIND
                                         "bmp" or "png"
encode_mode MODE WIDTH HEIGHT IN OUT     converts the RGBA bytes of IN to
                                         MODE and saves them to OUT
"""
import struct
import sys

from PIL import Image


def icon_frame(image, index):
    # Pillow sorts the directory; find the entry the file lists at INDEX.
    with open(image.filename, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 6 + 16 * index + 12)[0]
    for i, entry in enumerate(image.ico.entry):
        if entry["offset"] == offset:
            return image.ico.frame(i)
    raise SystemExit("no image at that offset")


def decode(path, index, out):
    image = Image.open(path)
    index = int(index)
    if image.format in ("ICO", "CUR"):
        image = icon_frame(image, index) if image.format == "ICO" else image
    elif index:
        image.seek(index)
    image.load()
    rgba = image.convert("RGBA")
    with open(out, "wb") as f:
        f.write(rgba.tobytes())
    print(rgba.width, rgba.height)


def load(width, height, path):
    with open(path, "rb") as f:
        return Image.frombytes("RGBA", (int(width), int(height)), f.read())


def in_mode(image, mode):
    if mode == "P":
        return image.convert("RGB").quantize(colors=256)
    return image if mode == "RGBA" else image.convert(mode)


def encode_ico(kind, mode, width, height, path, out):
    image = in_mode(load(width, height, path), mode)
    image.save(out, format="ICO", sizes=[image.size], bitmap_format=kind)


def encode_mode(mode, width, height, path, out):
    in_mode(load(width, height, path), mode).save(out)


if __name__ == "__main__":
    {"decode": decode, "encode_ico": encode_ico, "encode_mode": encode_mode}[sys.argv[1]](
        *sys.argv[2:])
