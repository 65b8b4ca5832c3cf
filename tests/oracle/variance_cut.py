#!/usr/bin/python3
"""Variance cut palette of a 24-bit image.

Usage: variance_cut.py WIDTH HEIGHT COLOURS PIXELS_HEX

PIXELS_HEX holds the pixels as blue, green, red bytes, top row first.
Prints three lines: the number of boxes, the palette as blue, green, red hex
bytes (one entry per box), and the palette index of every pixel as hex bytes.
"""
import sys

BINS = 32
NO_CUT = 17523.6


def cells_of(lo, hi):
    for r in range(lo[0], hi[0]):
        for g in range(lo[1], hi[1]):
            for b in range(lo[2], hi[2]):
                yield (r, g, b)


class Box:
    def __init__(self, hist, total, lo, hi):
        self.lo = list(lo)
        self.hi = list(hi)
        self.marg = [[0] * BINS for _ in range(3)]
        self.count = 0
        for cell in cells_of(lo, hi):
            n = hist.get(cell, 0)
            if n:
                for ch in range(3):
                    self.marg[ch][cell[ch]] += n
                self.count += n
        self.mean = []
        err = 0.0
        for ch in range(3):
            s1 = sum(j * self.marg[ch][j] for j in range(BINS))
            s2 = sum(j * j * self.marg[ch][j] for j in range(BINS))
            m = s1 / self.count if self.count else 0.0
            self.mean.append(m)
            err += float(s2) - m * m * self.count
        self.error = err / total if total else 0.0

    def shrink(self):
        for ch in range(3):
            nonempty = [j for j in range(BINS) if self.marg[ch][j] > 0]
            self.lo[ch] = min(nonempty)
            self.hi[ch] = max(nonempty) + 1


def cut(hist, total, box, ch):
    lo, hi = box.lo[ch], box.hi[ch]
    if hi == lo + 1:
        return None
    h = box.marg[ch]
    m = box.mean[ch]
    n = box.count
    start = round((lo + m) / 2)
    end = round((hi + m) / 2)
    c = sum(h[lo:start])
    t = 0.0
    best_score = -1.0
    best_cut = start
    best_left = n
    e = start
    while e <= end:
        c += h[e]
        if c == n:
            break
        t += h[e] * e / n
        score = c / (n - c) * ((m - t) * (m - t))
        if score > best_score:
            best_score = score
            best_cut = e
            best_left = c
        e += 1
    if best_left == 0 or best_left == n:
        return None
    upper_lo = list(box.lo)
    lower_hi = list(box.hi)
    upper_lo[ch] = best_cut + 1
    lower_hi[ch] = best_cut + 1
    halves = (Box(hist, total, box.lo, lower_hi), Box(hist, total, upper_lo, box.hi))
    for half in halves:
        half.shrink()
    return halves


def palette_boxes(pixels, colours):
    hist = {}
    for b, g, r in pixels:
        key = (r // 8, g // 8, b // 8)
        hist[key] = hist.get(key, 0) + 1
    total = len(pixels)
    boxes = [Box(hist, total, (0, 0, 0), (BINS, BINS, BINS))]
    while len(boxes) < colours:
        chosen = None
        for i, box in enumerate(boxes):
            if box.error > 0 and (chosen is None or box.error > boxes[chosen].error):
                chosen = i
        if chosen is None:
            break
        best = None
        best_cost = NO_CUT
        for ch in range(3):
            halves = cut(hist, total, boxes[chosen], ch)
            if halves is None:
                continue
            cost = halves[0].error + halves[1].error
            if cost < best_cost:
                best_cost = cost
                best = halves
        if best is None:
            boxes[chosen].error = 0.0
            continue
        boxes[chosen] = best[0]
        boxes.append(best[1])
    return boxes


def main():
    width, height, colours = (int(a) for a in sys.argv[1:4])
    data = bytes.fromhex(sys.argv[4])
    assert len(data) == 3 * width * height
    pixels = [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]
    boxes = palette_boxes(pixels, colours)
    table = {}
    for number, box in enumerate(boxes):
        for cell in cells_of(box.lo, box.hi):
            table[cell] = number
    palette = bytearray()
    for box in boxes:
        r, g, b = (round(m) * 8 for m in box.mean)
        palette += bytes((b, g, r))
    indices = bytes(table.get((r // 8, g // 8, b // 8), 0) for b, g, r in pixels)
    print(len(boxes))
    print(palette.hex())
    print(indices.hex())


main()
