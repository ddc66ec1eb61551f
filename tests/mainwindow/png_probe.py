#!/usr/bin/env python3
"""Counts the pixels of a region of a screenshot that look like a kind of colour, for the scripted
run (xvfb_run.sh) to check what a user would see. Standard library only: the program's own PNGs
(8-bit RGB or RGBA, not interlaced).

  png_probe.py FILE X Y W H KIND     prints how many pixels of the region are of KIND:
                                     white, bluish, grey, dark, orange
  png_probe.py FILE X Y W H --crop OUT  saves the region, four times as large, as OUT (to look at)
  png_probe.py FILE X Y W H --differs OTHER  prints how many pixels of the region differ from
                                     the same region of OTHER
"""
import struct
import sys
import zlib

KINDS = {
    "white": lambda r, g, b: min(r, g, b) >= 200,
    "bluish": lambda r, g, b: b > r + 40 and b > g,
    "grey": lambda r, g, b: abs(r - g) < 16 and abs(r - b) < 16 and 100 <= r <= 230,
    "dark": lambda r, g, b: max(r, g, b) < 60,
    "orange": lambda r, g, b: r > 200 and 90 < g < 200 and b < 90,
}


def read_region(path, x, y, w, h):
    """The region's rows, each a list of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, head = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: only 8-bit RGB or RGBA, not interlaced")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    prev = bytearray(stride)
    region = []
    # Each row is unfiltered from the one above it: every row down to the region's last.
    for row in range(min(y + h, height)):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        if row >= y:
            region.append([tuple(line[i * bpp:i * bpp + 3]) for i in range(x, min(x + w, width))])
        prev = line
    return region


def write_png(path, pixels, scale):
    height, width = len(pixels) * scale, len(pixels[0]) * scale
    raw = bytearray()
    for row in pixels:
        line = b"\0" + b"".join(bytes(p) * scale for p in row)
        raw += line * scale
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                                    8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (7, 8):
        sys.exit(__doc__)
    path = sys.argv[1]
    x, y, w, h = (int(v) for v in sys.argv[2:6])
    region = read_region(path, x, y, w, h)
    if sys.argv[6] == "--crop" and len(sys.argv) == 8:
        write_png(sys.argv[7], region, 4)
        return
    if sys.argv[6] == "--differs" and len(sys.argv) == 8:
        other = read_region(sys.argv[7], x, y, w, h)
        print(sum(p != q for row, other_row in zip(region, other) for p, q in zip(row, other_row))
              + abs(sum(map(len, region)) - sum(map(len, other))))
        return
    looks = KINDS.get(sys.argv[6])
    if looks is None:
        sys.exit(f"no kind '{sys.argv[6]}': {', '.join(KINDS)}")
    print(sum(looks(*p) for row in region for p in row))


if __name__ == "__main__":
    main()
