"""Writes one small image in each format that Pillow or ImageMagick can
write into the directory given as the first argument, named sample.<ext>
(sample_be.tif: big-endian TIFF; sample.wdp: HD Photo by jxrlib's encoder),
and prints the names written."""
import os
import subprocess
import sys

from PIL import Image

CONVERT = "/usr/bin/convert"
TIFFCP = "/usr/bin/tiffcp"
JXRENC = "/usr/bin/JxrEncApp"

# Pillow writers: file name -> save arguments.
PILLOW = {
    "sample.jpg": {"format": "JPEG"},
    "sample.gif": {"format": "GIF"},
    "sample.pcx": {"format": "PCX"},
    "sample.bmp": {"format": "BMP"},
    "sample.tif": {"format": "TIFF"},
    "sample.png": {"format": "PNG"},
    "sample.ico": {"format": "ICO", "sizes": [(16, 16)]},
    "sample.tga": {"format": "TGA"},
    "sample.ppm": {"format": "PPM"},
    "sample.jp2": {"format": "JPEG2000"},
    "sample.j2k": {"format": "JPEG2000"},
}

# ImageMagick writers: file name -> options before the output name.
# (It writes a cursor name as an icon: type 1 in the header.)
MAGICK = {
    "sample.cur": [],
    "sample.dcx": [],
    "sample.psd": [],
}


def main():
    out = sys.argv[1]
    image = Image.new("RGB", (16, 16))
    for y in range(16):
        for x in range(16):
            image.putpixel((x, y), (x * 16, y * 16, (x + y) * 8))
    written = []
    for name, options in PILLOW.items():
        try:
            image.save(os.path.join(out, name), **options)
            written.append(name)
        except (OSError, KeyError):
            pass
    source = os.path.join(out, "sample.png")
    if os.path.exists(TIFFCP):
        result = subprocess.run([TIFFCP, "-B", os.path.join(out, "sample.tif"),
                                 os.path.join(out, "sample_be.tif")], capture_output=True)
        if result.returncode == 0:
            written.append("sample_be.tif")
    if os.path.exists(JXRENC):
        result = subprocess.run([JXRENC, "-i", os.path.join(out, "sample.bmp"),
                                 "-o", os.path.join(out, "sample.wdp")], capture_output=True)
        if result.returncode == 0:
            written.append("sample.wdp")
    if os.path.exists(CONVERT):
        for name, options in MAGICK.items():
            result = subprocess.run([CONVERT, source] + options + [os.path.join(out, name)],
                                    capture_output=True)
            if result.returncode == 0:
                written.append(name)
    print("\n".join(written))


main()
