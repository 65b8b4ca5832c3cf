"""ImageMagick, Pillow and netpbm as independent decoders and encoders of
pictures with alpha.

source KIND OUT          writes a 13 x 7 PNG test picture of KIND: rgb, rgba,
                         gray, graya, mono or palette
decode TOOL FILE         prints "width height rgba-hex" of FILE as TOOL
                         (pillow, magick or netpbm) decodes it
decode16 TOOL FILE       the same with 16-bit big-endian samples (magick, netpbm)
save MODE FILE OUT [rle] Pillow converts FILE to MODE and saves it as OUT
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

W, H = 13, 7
MAGICK = "/usr/bin/convert"


def value(x, y, k):
    return (x * 41 + y * 97 + k * 61 + (x * y) % 23) % 256


def source(kind, out):
    if kind == "mono":
        data = bytes(255 if (x + 2 * y) % 3 else 0 for y in range(H) for x in range(W))
        image = Image.frombytes("L", (W, H), data).convert("1", dither=Image.Dither.NONE)
    elif kind == "palette":
        colours = [(value(i, 0, 0), value(i, 1, 1), value(i, 2, 2)) for i in range(11)]
        data = b"".join(bytes(colours[(x + 3 * y) % 11]) for y in range(H) for x in range(W))
        image = Image.frombytes("RGB", (W, H), data)
    else:
        channels = {"rgb": 3, "rgba": 4, "gray": 1, "graya": 2}[kind]
        data = bytes(value(x, y, c) for y in range(H) for x in range(W) for c in range(channels))
        if channels in (2, 4):
            # Fully clear, fully opaque and partial alpha all occur.
            data = bytearray(data)
            for i in range(channels - 1, len(data), channels):
                data[i] = (0, 255, 128, data[i])[(i // channels) % 4]
            data = bytes(data)
        image = Image.frombytes({1: "L", 2: "LA", 3: "RGB", 4: "RGBA"}[channels], (W, H), data)
    image.save(out)


def run(command, **kwargs):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, **kwargs).stdout


def netpbm_png(path, tmp, depth):
    extension = os.path.splitext(path)[1].lower()
    if extension == ".tga":
        alpha = os.path.join(tmp, "alpha.pgm")
        colour = os.path.join(tmp, "colour.ppm")
        with open(colour, "wb") as out:
            subprocess.run(["tgatoppm", "--alphaout=" + alpha, path], check=True, stdout=out)
        image = Image.open(colour).convert("RGBA")
        # tgatoppm gives the alpha of 32-bit pixels only.
        with open(path, "rb") as tga:
            pixel_bits = tga.read(18)[16]
        if pixel_bits == 32:
            image.putalpha(Image.open(alpha).convert("L"))
        return image
    if extension == ".wbmp":
        pnm = run(["wbmptopbm", path])
    else:
        pnm = open(path, "rb").read()
    if depth == 8:
        pnm = run(["pamdepth", "255"], input=pnm)
    png = os.path.join(tmp, "netpbm.png")
    with open(png, "wb") as out:
        subprocess.run(["pamtopng"], input=pnm, check=True, stdout=out)
    return Image.open(png)


def decode(tool, path):
    with tempfile.TemporaryDirectory() as tmp:
        if tool == "pillow":
            image = Image.open(path)
        elif tool == "magick":
            png = os.path.join(tmp, "magick.png")
            run([MAGICK, path, "-depth", "8", "PNG32:" + png])
            image = Image.open(png)
        else:
            image = netpbm_png(path, tmp, 8)
        image.load()
        rgba = image.convert("RGBA")
        print(rgba.width, rgba.height, rgba.tobytes().hex())


def decode16(tool, path):
    with tempfile.TemporaryDirectory() as tmp:
        if tool == "magick":
            size = run([MAGICK, path, "-format", "%w %h", "info:"]).decode().split()
            data = run([MAGICK, path, "-depth", "16", "-endian", "MSB", "rgba:-"])
            print(size[0], size[1], data.hex())
            return
        pam = run(["pamtopam"], input=open(path, "rb").read())
        header, data = pam.split(b"ENDHDR\n", 1)
        fields = dict(line.split(b" ", 1) for line in header.split(b"\n")[1:] if b" " in line)
        width, height = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
        depth, maxval = int(fields[b"DEPTH"]), int(fields[b"MAXVAL"])
        size = 2 if maxval > 255 else 1
        samples = [int.from_bytes(data[i:i + size], "big") * 65535 // maxval
                   for i in range(0, width * height * depth * size, size)]
        out = bytearray()
        for p in range(width * height):
            s = samples[p * depth:(p + 1) * depth]
            colour = s[:3] if depth >= 3 else [s[0]] * 3
            alpha = s[-1] if depth in (2, 4) else 65535
            for v in colour + [alpha]:
                out += v.to_bytes(2, "big")
        print(width, height, out.hex())


def save(mode, path, out, option=None):
    image = Image.open(path).convert(mode)
    if option == "rle":
        image.save(out, compression="tga_rle")
    else:
        image.save(out)


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    {"source": source, "decode": decode, "decode16": decode16, "save": save}[command](*arguments)
