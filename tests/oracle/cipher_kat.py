#!/usr/bin/python3
"""Known-answer vectors for the image cipher, computed independently.

Output, one case per line, bytes in hex ("-" for none):
  key <keyword> <key>
  block <key> <plain> <enciphered> <deciphered>
  image <format> <width> <height> <encrypt|decrypt> <keyword> <alpha 0|1>
    followed by <height> lines "row <in> <out>" for the colour plane and,
    when alpha is 1, <height> more for the alpha plane
  progress <height> <per after row 0> <per after row 1> ...
"""
import random
import struct

MASK = 0xFFFFFFFF
DELTA = 0x9E3779B9
ROUNDS = 32
BITS = {"px1g": 1, "px8p": 8, "px8g": 8, "px16g": 16, "px24RGB": 24, "px32f": 32,
        "pxCMYK": 32, "pxRGB48": 48, "pxCIELab": 24, "px32RGB": 32}


def keyword_to_key(keyword: bytes) -> bytes:
    words = [0, 0, 0, 0]
    for c in keyword:
        words = [(c + (w << (j + 3)) + (w << (j + 13)) - w) & MASK for j, w in enumerate(words)]
    return struct.pack("<4I", *words)


def encipher(block: bytes, key: bytes) -> bytes:
    y, z = struct.unpack("<2I", block)
    k0, k1, k2, k3 = struct.unpack("<4I", key)
    total = 0
    for _ in range(ROUNDS):
        total = (total + DELTA) & MASK
        t = (z << 4) + k0 & MASK
        t ^= z
        t = t + total & MASK
        t ^= z >> 5
        t = t + k1 & MASK
        y = y + t & MASK
        t = (y << 4) + k2 & MASK
        t ^= y
        t = t + total & MASK
        t ^= y >> 5
        t = t + k3 & MASK
        z = z + t & MASK
    return struct.pack("<2I", y, z)


def decipher(block: bytes, key: bytes) -> bytes:
    y, z = struct.unpack("<2I", block)
    k0, k1, k2, k3 = struct.unpack("<4I", key)
    total = 0xC6EF3720
    for _ in range(ROUNDS):
        t = (y << 4) + k2 & MASK
        t ^= y
        t = t + total & MASK
        t ^= y >> 5
        t = t + k3 & MASK
        z = z - t & MASK
        t = (z << 4) + k0 & MASK
        t ^= z
        t = t + total & MASK
        t ^= z >> 5
        t = t + k1 & MASK
        y = y - t & MASK
        total = (total - DELTA) & MASK
    return struct.pack("<2I", y, z)


def cipher_row(row: bytes, key: bytes, encrypt: bool) -> bytes:
    out = bytearray()
    for pos in range(0, len(row), 8):
        chunk = row[pos:pos + 8]
        if len(chunk) == 8:
            out += encipher(chunk, key) if encrypt else decipher(chunk, key)
        else:
            out += bytes(b ^ key[i] for i, b in enumerate(chunk))
    return bytes(out)


def covered_length(fmt: str, width: int) -> int:
    return (width * BITS[fmt] + 7) // 8


def hexs(data: bytes) -> str:
    return data.hex() if data else "-"


def self_check(rng: random.Random) -> None:
    assert ROUNDS * DELTA & MASK == 0xC6EF3720
    for j, factor in enumerate((8199, 16399, 32799, 65599)):
        word = struct.unpack_from("<I", keyword_to_key(b"ab"), 4 * j)[0]
        assert word == (ord("a") * factor + ord("b")) & MASK
    for _ in range(50):
        key, block = rng.randbytes(16), rng.randbytes(8)
        assert decipher(encipher(block, key), key) == block
        assert encipher(decipher(block, key), key) == block


KEYWORDS = [b"", b"a", b"A", b"Veilpix", b"veilpix", b"VEILPIX",
            b"\x80\xff\xe9t\xe9", "Schlüssel".encode("cp1252"),
            b"The quick brown fox jumps over the lazy dog, then again and again: " * 4]

# Pixel format, width, height, alpha plane.
IMAGES = [
    ("px24RGB", 1, 3, False),   # L 3: XOR only
    ("px24RGB", 2, 2, False),   # L 6
    ("px24RGB", 3, 3, False),   # L 9, 3 padding bytes
    ("px1g", 100, 2, False),    # L 13
    ("px32RGB", 4, 2, False),   # L 16
    ("pxRGB48", 4, 2, False),   # L 24
    ("px8p", 100, 3, False),    # L 100
    ("px24RGB", 7, 4, True),    # L 21, alpha L 7
    ("px16g", 37, 2, True),     # L 74, alpha L 37
]


def main() -> None:
    rng = random.Random(20261212)
    self_check(rng)
    for keyword in KEYWORDS:
        print("key", hexs(keyword), hexs(keyword_to_key(keyword)))
    keys = [bytes(16), bytes(range(16)), keyword_to_key(b"Veilpix")] + [rng.randbytes(16) for _ in range(4)]
    for key in keys:
        for plain in (bytes(8), b"\xff" * 8, rng.randbytes(8)):
            print("block", hexs(key), hexs(plain), hexs(encipher(plain, key)), hexs(decipher(plain, key)))
    for i, (fmt, width, height, alpha) in enumerate(IMAGES):
        for encrypt in (True, False):
            keyword = KEYWORDS[(2 * i + encrypt) % len(KEYWORDS)]
            key = keyword_to_key(keyword)
            print("image", fmt, width, height, "encrypt" if encrypt else "decrypt", hexs(keyword), int(alpha))
            planes = [covered_length(fmt, width)] + ([width] if alpha else [])
            for length in planes:
                rows = [rng.randbytes(length) for _ in range(height)]
                rows[-1] = rows[0]  # identical rows give identical output
                for row in rows:
                    print("row", hexs(row), hexs(cipher_row(row, key, encrypt)))
    for height in (1, 4, 7, 100):
        print("progress", height, *(int(r / height * 100) for r in range(height)))


if __name__ == "__main__":
    main()
