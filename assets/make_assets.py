#!/usr/bin/python3
"""Draws the application's pictures: button strips, splash, product picture,
the output list's decoration frame and the window icons.

Run from anywhere: /usr/bin/python3 assets/make_assets.py
The PNG files are committed; rerun this after changing a drawing.
"""
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageEnhance, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ICON_DIR = os.path.join(HERE, "icons")
IMAGE_DIR = os.path.join(HERE, "images")
FONT_DIR = "/usr/share/fonts/truetype/liberation2"

SUPERSAMPLE = 4          # icons are drawn at 4x and scaled down for smooth edges
DESIGN = 32 * SUPERSAMPLE  # every pictogram is drawn on a 128 x 128 design grid
STATES = 5               # normal, hot, down, disabled, checked

# Palette of the pictograms.
INK = (40, 52, 72, 255)
BLUE = (44, 110, 200, 255)
LIGHT_BLUE = (140, 190, 240, 255)
GOLD = (226, 170, 40, 255)
DARK_GOLD = (160, 110, 20, 255)
RED = (206, 48, 48, 255)
GREEN = (50, 160, 70, 255)
PAPER = (250, 250, 246, 255)
STEEL = (150, 160, 175, 255)
FOLDER = (240, 196, 80, 255)
FOLDER_DARK = (196, 144, 40, 255)


def font(size, bold=True):
    name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def canvas(size=DESIGN):
    return Image.new("RGBA", (size, size), (0, 0, 0, 0))


# --- pictogram parts, all on the 128 x 128 design grid -----------------------

def folder(d, dx=0, dy=0):
    d.rounded_rectangle((8 + dx, 28 + dy, 56 + dx, 48 + dy), 6, fill=FOLDER_DARK)
    d.rounded_rectangle((8 + dx, 38 + dy, 112 + dx, 108 + dy), 8, fill=FOLDER, outline=FOLDER_DARK, width=4)


def sheet(d, box, lines=True):
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=PAPER, outline=INK, width=4)
    if lines:
        for y in range(y0 + 16, y1 - 8, 14):
            d.line((x0 + 12, y, x1 - 12, y), fill=STEEL, width=5)


def arrow_right(d, x, y, length, color, width=12):
    d.line((x, y, x + length - 18, y), fill=color, width=width)
    d.polygon([(x + length, y), (x + length - 26, y - 20), (x + length - 26, y + 20)], fill=color)


def arrow_down(d, x, y, length, color, width=12):
    d.line((x, y, x, y + length - 18), fill=color, width=width)
    d.polygon([(x, y + length), (x - 20, y + length - 26), (x + 20, y + length - 26)], fill=color)


def cross(d, cx, cy, r, color, width=14):
    d.line((cx - r, cy - r, cx + r, cy + r), fill=color, width=width)
    d.line((cx - r, cy + r, cx + r, cy - r), fill=color, width=width)


def plus(d, cx, cy, r, color, width=14):
    d.line((cx - r, cy, cx + r, cy), fill=color, width=width)
    d.line((cx, cy - r, cx, cy + r), fill=color, width=width)


def badge(d, cx, cy, r, color):
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=color, outline=(255, 255, 255, 255), width=5)


def key(d, x, y, scale=1.0, color=GOLD, outline=DARK_GOLD):
    """A key lying horizontally, its ring centred at (x, y)."""
    r = 22 * scale
    w = max(3, int(5 * scale))
    shaft = 70 * scale
    t = 10 * scale
    d.rectangle((x + r - 4, y - t, x + r + shaft, y + t), fill=color, outline=outline, width=w)
    d.rectangle((x + r + shaft - 26 * scale, y + t, x + r + shaft - 14 * scale, y + 30 * scale), fill=color, outline=outline, width=w)
    d.rectangle((x + r + shaft - 50 * scale, y + t, x + r + shaft - 38 * scale, y + 24 * scale), fill=color, outline=outline, width=w)
    d.ellipse((x - r, y - r, x + r, y + r), fill=color, outline=outline, width=w)
    hole = 8 * scale
    d.ellipse((x - hole, y - hole, x + hole, y + hole), fill=(0, 0, 0, 0), outline=outline, width=w)


def padlock(d, open_shackle, cx=64, top=14, body=GOLD, edge=DARK_GOLD):
    shackle = (cx - 30, top, cx + 30, top + 70)
    if open_shackle:
        shackle = (cx - 2, top - 8, cx + 58, top + 62)
    d.arc(shackle, 180, 360, fill=STEEL, width=14)
    left, right = shackle[0] + 7, shackle[2] - 7
    mid = (shackle[1] + shackle[3]) // 2
    d.line((left, mid, left, mid + 22), fill=STEEL, width=14)
    if not open_shackle:
        d.line((right, mid, right, mid + 22), fill=STEEL, width=14)
    d.rounded_rectangle((cx - 46, top + 48, cx + 46, top + 110), 10, fill=body, outline=edge, width=5)
    d.ellipse((cx - 10, top + 64, cx + 10, top + 84), fill=INK)
    d.polygon([(cx - 6, top + 78), (cx + 6, top + 78), (cx + 9, top + 100), (cx - 9, top + 100)], fill=INK)


def text_lines(d, box, color=INK):
    x0, y0, x1, y1 = box
    for i, y in enumerate(range(y0, y1, 18)):
        end = x1 if i % 2 == 0 else x1 - 22
        d.line((x0, y, end, y), fill=color, width=9)


def disk(d, x0=12, y0=12, x1=116, y1=116):
    d.rounded_rectangle((x0, y0, x1, y1), 10, fill=BLUE, outline=INK, width=4)
    d.rectangle((x0 + 22, y0 + 4, x1 - 22, y0 + 38), fill=(225, 230, 240, 255), outline=INK, width=3)
    d.rectangle((x1 - 44, y0 + 10, x1 - 32, y0 + 32), fill=INK)
    d.rectangle((x0 + 16, y0 + 56, x1 - 16, y1 - 6), fill=PAPER, outline=INK, width=3)


def circled_glyph(d, glyph, color):
    d.ellipse((10, 10, 118, 118), fill=color, outline=INK, width=4)
    f = font(84)
    w = d.textlength(glyph, font=f)
    d.text((64 - w / 2, 18), glyph, font=f, fill=(255, 255, 255, 255))


# --- the pictograms ----------------------------------------------------------

def draw_open(d):
    folder(d)
    arrow_down(d, 84, 4, 58, GREEN)


def draw_paste(d):
    d.rounded_rectangle((14, 18, 98, 118), 8, fill=(190, 140, 90, 255), outline=INK, width=4)
    d.rounded_rectangle((36, 8, 76, 30), 6, fill=STEEL, outline=INK, width=4)
    sheet(d, (44, 44, 120, 122))


def draw_delete(d):
    d.rectangle((28, 34, 100, 120), fill=(220, 224, 232, 255), outline=INK, width=5)
    for x in (46, 64, 82):
        d.line((x, 46, x, 108), fill=STEEL, width=6)
    d.rectangle((18, 22, 110, 34), fill=STEEL, outline=INK, width=4)
    d.rectangle((50, 12, 78, 22), fill=STEEL, outline=INK, width=4)
    badge(d, 96, 96, 26, RED)
    cross(d, 96, 96, 11, (255, 255, 255, 255), width=8)


def draw_key(d):
    key(d, 30, 64, 1.0)


def draw_add_hidden(d):
    sheet(d, (10, 8, 92, 118), lines=False)
    text_lines(d, (22, 28, 80, 100), STEEL)
    badge(d, 94, 94, 28, GREEN)
    plus(d, 94, 94, 13, (255, 255, 255, 255), width=8)


def draw_remove_hidden(d):
    sheet(d, (10, 8, 92, 118), lines=False)
    text_lines(d, (22, 28, 80, 100), STEEL)
    badge(d, 94, 94, 28, RED)
    d.line((81, 94, 107, 94), fill=(255, 255, 255, 255), width=8)


def draw_encrypt(d):
    padlock(d, open_shackle=False)


def draw_decrypt(d):
    padlock(d, open_shackle=True, cx=52, body=(230, 200, 120, 255))


def draw_help(d):
    circled_glyph(d, "?", BLUE)


def draw_about(d):
    circled_glyph(d, "i", GREEN)


def draw_exit(d):
    d.rectangle((16, 10, 72, 118), fill=(150, 100, 60, 255), outline=INK, width=5)
    d.ellipse((56, 60, 66, 70), fill=GOLD)
    arrow_right(d, 60, 64, 64, RED)


def draw_save_as(d):
    disk(d)
    text_lines(d, (40, 84, 90, 110), STEEL)


def draw_copy(d):
    sheet(d, (10, 8, 78, 90))
    sheet(d, (48, 38, 118, 120))


def draw_generate_key(d):
    key(d, 30, 78, 0.9)
    for cx, cy, r in ((96, 26, 14), (66, 18, 8), (116, 52, 7)):
        d.polygon([(cx, cy - r * 2), (cx + r / 2, cy - r / 2), (cx + r * 2, cy), (cx + r / 2, cy + r / 2),
                   (cx, cy + r * 2), (cx - r / 2, cy + r / 2), (cx - r * 2, cy), (cx - r / 2, cy - r / 2)],
                  fill=(250, 210, 60, 255), outline=DARK_GOLD)


def draw_open_key(d):
    folder(d)
    key(d, 40, 78, 0.75)


def draw_save_key(d):
    disk(d)
    key(d, 42, 92, 0.62)


def draw_add(d):
    arrow_right(d, 10, 64, 108, GREEN, width=22)


def draw_ok(d):
    d.line((14, 68, 48, 104), fill=GREEN, width=22)
    d.line((44, 104, 116, 24), fill=GREEN, width=22)


BUTTONS = {
    "open": draw_open,
    "paste": draw_paste,
    "delete_input": draw_delete,
    "key": draw_key,
    "add_hidden": draw_add_hidden,
    "remove_hidden": draw_remove_hidden,
    "encrypt": draw_encrypt,
    "decrypt": draw_decrypt,
    "help": draw_help,
    "about": draw_about,
    "exit": draw_exit,
    "save_as": draw_save_as,
    "copy": draw_copy,
    "delete_output": draw_delete,
    "generate_key": draw_generate_key,
    "open_key": draw_open_key,
    "save_key": draw_save_key,
}
SMALL_BUTTONS = {"add": draw_add, "ok": draw_ok}


# --- the five button states --------------------------------------------------

def scaled_alpha(im, factor):
    r, g, b, a = im.split()
    return Image.merge("RGBA", (r, g, b, a.point(lambda v: int(v * factor))))


def hot_state(im):
    glow = im.split()[3].filter(ImageFilter.GaussianBlur(im.width / 24))
    halo = Image.new("RGBA", im.size, (255, 255, 200, 0))
    halo.putalpha(glow.point(lambda v: v * 3 // 4))
    return Image.alpha_composite(halo, ImageEnhance.Brightness(im).enhance(1.15))


def down_state(im):
    shifted = Image.new("RGBA", im.size, (0, 0, 0, 0))
    shifted.paste(ImageEnhance.Brightness(im).enhance(0.82), (max(1, im.width // 32),) * 2)
    return shifted


def disabled_state(im):
    gray = im.convert("LA").convert("RGBA")
    gray.putalpha(im.split()[3])
    return scaled_alpha(ImageEnhance.Contrast(gray).enhance(0.5), 0.5)


def checked_state(im):
    back = canvas(im.width)
    inset = max(1, im.width // 32)
    ImageDraw.Draw(back).rounded_rectangle((0, 0, im.width - 1, im.height - 1), inset * 3,
                                           fill=(200, 222, 250, 200), outline=(70, 120, 200, 255), width=inset)
    return Image.alpha_composite(back, im)


def button_strip(draw, size):
    big = canvas()
    draw(ImageDraw.Draw(big))
    base = big.resize((size, size), Image.LANCZOS)
    states = (base, hot_state(base), down_state(base), disabled_state(base), checked_state(base))
    strip = Image.new("RGBA", (size * STATES, size), (0, 0, 0, 0))
    for i, state in enumerate(states):
        strip.paste(state, (i * size, 0))
    return strip


# --- pictures ----------------------------------------------------------------

def vertical_gradient(size, top, bottom):
    w, h = size
    im = Image.new("RGBA", size)
    d = ImageDraw.Draw(im)
    for y in range(h):
        t = y / max(1, h - 1)
        d.line((0, y, w, y), fill=tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,))
    return im


def emblem(size):
    """The product's emblem: a framed landscape under a padlock."""
    big = canvas(256)
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((10, 40, 246, 230), 18, fill=(70, 130, 200, 255), outline=INK, width=8)
    d.rectangle((24, 54, 232, 216), fill=(150, 200, 245, 255))
    d.ellipse((170, 66, 210, 106), fill=(255, 220, 90, 255))
    d.polygon([(24, 216), (90, 120), (140, 180), (176, 140), (232, 216)], fill=(60, 150, 80, 255))
    for y in range(60, 216, 12):  # the scrambled half of the picture
        for x in range(128, 232, 12):
            v = (x * 7 + y * 13) % 97
            d.rectangle((x, y, x + 11, y + 11), fill=(v * 2 + 40, 255 - v * 2, 120 + v, 255))
    d.line((128, 54, 128, 216), fill=INK, width=4)
    lock = canvas()
    padlock(ImageDraw.Draw(lock), open_shackle=False)
    big.alpha_composite(lock.resize((120, 120), Image.LANCZOS), (68, 110))
    return big.resize((size, size), Image.LANCZOS)


def centred_text(d, y, text, f, fill, width):
    d.text(((width - d.textlength(text, font=f)) / 2, y), text, font=f, fill=fill)


def splash():
    w, h = 305, 400
    im = vertical_gradient((w, h), (20, 30, 60), (80, 110, 170))
    im.alpha_composite(emblem(200), ((w - 200) // 2, 60))
    d = ImageDraw.Draw(im)
    centred_text(d, 18, "Veilpix Free", font(30), (255, 255, 255, 255), w)
    centred_text(d, 280, "Encrypt images.", font(16, bold=False), (220, 230, 250, 255), w)
    centred_text(d, 302, "Hide text inside them.", font(16, bold=False), (220, 230, 250, 255), w)
    centred_text(d, 360, "Loading...", font(12, bold=False), (190, 200, 220, 255), w)
    return im.convert("RGB")


def product():
    w, h = 114, 150
    im = vertical_gradient((w, h), (235, 240, 250), (170, 190, 225))
    im.alpha_composite(emblem(100), (7, 10))
    d = ImageDraw.Draw(im)
    centred_text(d, 118, "Veilpix", font(18), INK, w)
    return im


def frame():
    """Decoration frame of an output thumbnail: light grays, so that a tint
    colour multiplied in gives its shade; the inner square (17,17)-(131,131)
    stays transparent for the image."""
    size, inner0, inner1 = 150, 17, 131
    im = canvas(size)
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, size - 1, size - 1), fill=(236, 236, 236, 255))
    for i in range(6):  # raised outer bevel
        d.line((i, i, size - 1 - i, i), fill=(255, 255, 255, 255))
        d.line((i, i, i, size - 1 - i), fill=(255, 255, 255, 255))
        d.line((i, size - 1 - i, size - 1 - i, size - 1 - i), fill=(168, 168, 168, 255))
        d.line((size - 1 - i, i, size - 1 - i, size - 1 - i), fill=(168, 168, 168, 255))
    for i in range(1, 5):  # sunken inner bevel around the picture
        d.line((inner0 - i, inner0 - i, inner1 - 1 + i, inner0 - i), fill=(176, 176, 176, 255))
        d.line((inner0 - i, inner0 - i, inner0 - i, inner1 - 1 + i), fill=(176, 176, 176, 255))
        d.line((inner0 - i, inner1 - 1 + i, inner1 - 1 + i, inner1 - 1 + i), fill=(252, 252, 252, 255))
        d.line((inner1 - 1 + i, inner0 - i, inner1 - 1 + i, inner1 - 1 + i), fill=(252, 252, 252, 255))
    d.rectangle((inner0, inner0, inner1 - 1, inner1 - 1), fill=(0, 0, 0, 0))
    return im


def save_button(draw, size, name):
    """A button strip and its twice-as-large twin for screens at 200 %."""
    save(button_strip(draw, size), ICON_DIR, name)
    save(button_strip(draw, 2 * size), ICON_DIR, name + "@2x")


def save(im, directory, name):
    os.makedirs(directory, exist_ok=True)
    im.save(os.path.join(directory, name + ".png"), optimize=True)


def main():
    for name, draw in BUTTONS.items():
        save_button(draw, 32, name)
    for name, draw in SMALL_BUTTONS.items():
        save_button(draw, 24, name)
    save(splash(), IMAGE_DIR, "splash")
    save(product(), IMAGE_DIR, "product")
    save(frame(), IMAGE_DIR, "frame")
    save(emblem(256), IMAGE_DIR, "veilpix")
    save(emblem(48), IMAGE_DIR, "veilpix_48")


if __name__ == "__main__":
    main()
