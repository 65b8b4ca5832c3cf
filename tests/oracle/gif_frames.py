"""Pillow as an independent writer of animated GIFs.

animate OUT DISPOSAL [I]   writes four 24 x 16 frames that move a block over a
                           transparent field and a fixed stripe, every frame
                           with disposal DISPOSAL, durations 30, 0, 50, 70 ms
                           and a comment; "I": interlaced
"""
import sys

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 24, 16


def frame(i):
    image = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle([i * 4, i * 2, i * 4 + 9, i * 2 + 7], fill=(255 - i * 60, 40 * i, 100, 255))
    draw.rectangle([0, 12, WIDTH - 1, 15], fill=(10, 200, 30, 255))
    return image


def animate(out, disposal, flags=""):
    frames = [frame(i) for i in range(4)]
    frames[0].save(out, format="GIF", save_all=True, append_images=frames[1:],
                   duration=[30, 0, 50, 70], disposal=int(disposal), loop=0,
                   interlace="I" in flags, comment=b"made by pillow")


if __name__ == "__main__":
    if sys.argv[1] == "animate":
        animate(*sys.argv[2:])
