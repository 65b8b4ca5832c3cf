#!/usr/bin/python3
"""Neural network (NeuQuant) palette of a 24-bit image.

Usage: neural_palette.py WIDTH HEIGHT COLOURS FACTOR PIXELS_HEX

PIXELS_HEX holds the pixels as blue, green, red bytes, top row first; FACTOR
is the sampling factor. Prints two lines: the palette as blue, green, red hex
bytes, and the palette index of every pixel as hex bytes (COLOURS <= 256).
"""
import sys


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


class Network:
    def __init__(self, n):
        self.n = n
        self.net = [[(i << 12) // n] * 3 for i in range(n)]
        self.freq = [65536 // n] * n
        self.bias = [0] * n
        self.order = list(range(n))

    def contest(self, px):
        best_d = best_bd = 1 << 31
        nearest = chosen = 0
        for i in range(self.n):
            d = sum(abs(self.net[i][c] - px[c]) for c in range(3))
            if d < best_d:
                best_d, nearest = d, i
            bd = d - (self.bias[i] >> 12)
            if bd < best_bd:
                best_bd, chosen = bd, i
            loss = self.freq[i] >> 10
            self.freq[i] -= loss
            self.bias[i] += loss << 10
        self.freq[nearest] += 64
        self.bias[nearest] -= 65536
        return chosen

    def move(self, i, px, weight, scale):
        v = self.net[i]
        for c in range(3):
            v[c] -= trunc_div((v[c] - px[c]) * weight, scale)

    @staticmethod
    def weights(alpha, radius):
        rad = radius // 64
        if radius < 128:
            rad = 0
        return [alpha * (((rad * rad - k * k) * 256) // (rad * rad)) for k in range(rad)]

    def learn(self, pixels, factor):
        count = len(pixels)
        if count == 0:
            return
        alphadec = 30 + (factor - 1) // 3
        samples = 3 * count // (3 * factor)
        delta = max(samples // 100, 1)
        alpha = 1024
        radius = (self.n // 8) * 64
        w = self.weights(alpha, radius)
        step = 503
        for prime in (499, 491, 487):
            if (3 * count) % prime != 0:
                step = prime
                break
        p = 0
        for i in range(1, samples + 1):
            b, g, r = pixels[p]
            px = (b * 16, g * 16, r * 16)
            j = self.contest(px)
            self.move(j, px, alpha, 1024)
            for k in range(1, len(w)):
                if j + k < self.n:
                    self.move(j + k, px, w[k], 1 << 18)
                if j - k >= 0:
                    self.move(j - k, px, w[k], 1 << 18)
            p = (p + step) % count
            if i % delta == 0:
                alpha -= alpha // alphadec
                radius -= radius // 30
                w = self.weights(alpha, radius)

    def finish(self):
        self.net = [[min((v + 8) >> 4, 255) for v in c] for c in self.net]
        palette = [tuple(c) for c in self.net]
        # sort by green, keeping each neuron's original number
        nodes = [list(c) + [i] for i, c in enumerate(self.net)]
        for i in range(self.n):
            small = i
            for j in range(i + 1, self.n):
                if nodes[j][1] < nodes[small][1]:
                    small = j
            nodes[i], nodes[small] = nodes[small], nodes[i]
        index = [0] * 256
        prev, start = 0, 0
        for i in range(self.n):
            g = nodes[i][1]
            if g != prev:
                index[prev] = (start + i) >> 1
                for k in range(prev + 1, g):
                    index[k] = i
                prev, start = g, i
        index[prev] = (start + self.n - 1) >> 1
        for k in range(prev + 1, 256):
            index[k] = self.n - 1
        self.nodes, self.index = nodes, index
        return palette

    def search(self, b, g, r):
        best_d, best = 1000, -1
        i = self.index[g]
        j = i - 1
        while i < self.n or j >= 0:
            if i < self.n:
                node = self.nodes[i]
                if node[1] - g >= best_d:
                    i = self.n
                else:
                    i += 1
                    d = abs(node[1] - g) + abs(node[0] - b) + abs(node[2] - r)
                    if d < best_d:
                        best_d, best = d, node[3]
            if j >= 0:
                node = self.nodes[j]
                if g - node[1] >= best_d:
                    j = -1
                else:
                    j -= 1
                    d = abs(node[1] - g) + abs(node[0] - b) + abs(node[2] - r)
                    if d < best_d:
                        best_d, best = d, node[3]
        return best


def main():
    width, height, colours, factor = (int(a) for a in sys.argv[1:5])
    data = bytes.fromhex(sys.argv[5])
    assert len(data) == 3 * width * height
    pixels = [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]
    net = Network(colours)
    net.learn(pixels, factor)
    palette = net.finish()
    print(bytes(v for entry in palette for v in entry).hex())
    print(bytes(net.search(*p) for p in pixels).hex())


main()
