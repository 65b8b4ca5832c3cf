"""Writes one small image of each kind the desktop application loads into
the directory given as the first argument, as <kind>.png, <kind>.tif and, where BMP holds it, <kind>.bmp:
mono (1-bit), palette, gray, gray16, rgb, rgba, gray_alpha and
palette_alpha. Prints the names written."""
import os
import sys

from PIL import Image

W, H = 37, 23


def pattern(x, y, k):
    return (x * 37 + y * 91 + k * 53 + (x * y) % 29) % 256


def make(kind):
    if kind == "mono":
        return Image.frombytes("L", (W, H), bytes(255 if (x + y // 2) % 3 else 0 for y in range(H) for x in range(W))).convert("1", dither=Image.Dither.NONE)
    if kind in ("palette", "palette_alpha"):
        image = Image.new("P", (W, H))
        image.putpalette([v for i in range(256) for v in (i, 255 - i, (i * 7) % 256)])
        image.putdata([pattern(x, y, 1) for y in range(H) for x in range(W)])
        if kind == "palette_alpha":
            image.info["transparency"] = bytes((i * 3) % 256 for i in range(256))
        return image
    if kind == "gray":
        return Image.frombytes("L", (W, H), bytes(pattern(x, y, 2) for y in range(H) for x in range(W)))
    if kind == "gray16":
        image = Image.new("I;16", (W, H))
        image.putdata([pattern(x, y, 3) * 257 + x for y in range(H) for x in range(W)])
        return image
    if kind == "gray_alpha":
        data = bytes(v for y in range(H) for x in range(W) for v in (pattern(x, y, 4), pattern(y, x, 5)))
        return Image.frombytes("LA", (W, H), data)
    if kind == "rgb":
        data = bytes(pattern(x, y, c) for y in range(H) for x in range(W) for c in range(3))
        return Image.frombytes("RGB", (W, H), data)
    if kind == "rgba":
        data = bytes(pattern(x, y, c) for y in range(H) for x in range(W) for c in range(4))
        return Image.frombytes("RGBA", (W, H), data)
    raise ValueError(kind)


KINDS = ["mono", "palette", "gray", "gray16", "rgb", "rgba", "gray_alpha", "palette_alpha"]

out = sys.argv[1]
for kind in KINDS:
    image = make(kind)
    for ext in ("png", "tif", "bmp"):
        if ext == "tif" and kind == "palette_alpha":
            continue  # TIFF has no palette transparency
        if ext == "bmp" and kind not in ("mono", "palette", "gray", "rgb"):
            continue  # what BMP files hold
        name = f"{kind}.{ext}"
        image.save(os.path.join(out, name))
        print(name)
