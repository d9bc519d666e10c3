#!/usr/bin/env python3
"""Reads the screen of an Xvfb server started with -fbdir (its framebuffer is a live XWD file)
and answers questions about a rectangle of it.

  screen.py png FBFILE X Y W H OUT.png     writes the rectangle as a PNG
  screen.py stats FBFILE X Y W H           prints: share of each colour class and a hash
  screen.py hash FBFILE X Y W H            prints only the hash, quickly
  screen.py colour FBFILE X Y              prints the pixel as RRGGBB
  screen.py find FBFILE X Y W H RRGGBB     prints the box of the pixels of that colour, relative
                                           to the rectangle: LEFT TOP RIGHT BOTTOM, inclusive
                                           (nothing when there are none)
  screen.py unblocked FBFILE X Y W H       prints the share of 2 x 2 blocks of pixels that are
                                           not of one colour, at the alignment with the fewest:
                                           0 for a picture of doubled pixels
  screen.py differs FBFILE X Y W H IN.png  prints the share of the rectangle's pixels whose
                                           colour differs from the image's (8-bit RGB or RGBA,
                                           of the rectangle's size), or 1 for another size
"""
import hashlib
import struct
import sys
import zlib


def read_screen(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, ncolors = fields[0], fields[19]
    width, height = fields[4], fields[5]
    byte_order, bpp, stride = fields[7], fields[11], fields[12]
    if bpp != 32:
        sys.exit("screen.py: only 32-bit pixels are read (start Xvfb with depth 24 or 30)")
    offset = header_size + ncolors * 12
    return width, height, stride, ("<" if byte_order == 0 else ">"), data[offset:], fields[14:17]


def rect_rows(screen, x, y, w, h):
    width, height, stride, endian, pixels, _ = screen
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + w, width), min(y + h, height)
    for row in range(y0, y1):
        start = row * stride + x0 * 4
        yield struct.unpack(endian + "%dI" % (x1 - x0), pixels[start:start + (x1 - x0) * 4])


def rect_bytes(screen, x, y, w, h):
    width, height, stride, endian, pixels, _ = screen
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + w, width), min(y + h, height)
    for row in range(y0, y1):
        yield pixels[row * stride + x0 * 4:row * stride + x1 * 4]


def rgb(p):
    return (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF


def rgb_rows(screen, x, y, w, h):
    # A pixel is 32 bits in the screen's byte order, red in bits 16 to 23: the three colour
    # bytes are taken by slices of whole rows, which is much faster than pixel by pixel.
    red, green, blue = (2, 1, 0) if screen[3] == "<" else (1, 2, 3)
    for row in rect_bytes(screen, x, y, w, h):
        out = bytearray(len(row) // 4 * 3)
        out[0::3], out[1::3], out[2::3] = row[red::4], row[green::4], row[blue::4]
        yield bytes(out)


def rgb_of_masks(p, masks):
    """The pixel's channels scaled to 8 bits, for any channel width (10 bits at depth 30)."""
    out = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        top = mask >> shift
        out.append(((p & mask) >> shift) * 255 // top)
    return tuple(out)


def write_png(path, rows):
    rows = list(rows)
    h, w = len(rows), len(rows[0]) // 3 if rows else 0
    raw = bytearray()
    for row in rows:
        raw.append(0)
        raw.extend(row)

    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """The rows of an 8-bit RGB or RGBA PNG, as bytes of R, G, B per pixel."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, bytearray()
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat.extend(body)
        pos += 12 + length
    if depth != 8 or colour not in (2, 6):
        sys.exit("screen.py: only 8-bit RGB and RGBA images are read")
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(bytes(idat)), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        prev = line
        rows.append(bytes(line) if bpp == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
    return w, h, rows


def classify(r, g, b):
    if r == g == b == 0xE0:
        return "sky"
    if r < 40 and g < 40 and b < 40:
        return "dark"
    if max(r, g, b) - min(r, g, b) < 12:
        return "grey"
    return "colour"


def stats(rows):
    counts, total, digest = {}, 0, hashlib.sha1()
    for row in rows:
        digest.update(struct.pack("<%dI" % len(row), *row))
        for p in row:
            kind = classify(*rgb(p))
            counts[kind] = counts.get(kind, 0) + 1
            total += 1
    total = max(total, 1)
    parts = ["%s=%.4f" % (k, counts.get(k, 0) / total) for k in ("sky", "dark", "grey", "colour")]
    return " ".join(parts) + " hash=" + digest.hexdigest()[:16]


def find(rows, colour):
    left = top = right = bottom = None
    for y, row in enumerate(rows):
        xs = [x for x, p in enumerate(row) if p & 0xFFFFFF == colour]
        if xs:
            top = y if top is None else top
            bottom = y
            left = xs[0] if left is None else min(left, xs[0])
            right = xs[-1] if right is None else max(right, xs[-1])
    return None if top is None else (left, top, right, bottom)


def unblocked(rows):
    rows = list(rows)
    shares = []
    for dx in (0, 1):
        for dy in (0, 1):
            mixed = total = 0
            for y in range(dy, len(rows) - 1, 2):
                top, bottom = rows[y], rows[y + 1]
                for x in range(dx, len(top) - 1, 2):
                    total += 1
                    mixed += not (top[x] == top[x + 1] == bottom[x] == bottom[x + 1])
            shares.append(mixed / max(total, 1))
    return min(shares)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    cmd, screen = argv[1], read_screen(argv[2])
    if cmd == "png":
        x, y, w, h = map(int, argv[3:7])
        write_png(argv[7], rgb_rows(screen, x, y, w, h))
    elif cmd == "stats":
        x, y, w, h = map(int, argv[3:7])
        print(stats(rect_rows(screen, x, y, w, h)))
    elif cmd == "hash":
        x, y, w, h = map(int, argv[3:7])
        digest = hashlib.sha1()
        for row in rect_bytes(screen, x, y, w, h):
            digest.update(row)
        print(digest.hexdigest()[:16])
    elif cmd == "colour":
        x, y = map(int, argv[3:5])
        (row,) = list(rect_rows(screen, x, y, 1, 1))
        print("%02X%02X%02X" % rgb_of_masks(row[0], screen[5]))
    elif cmd == "find":
        x, y, w, h = map(int, argv[3:7])
        box = find(rect_rows(screen, x, y, w, h), int(argv[7], 16))
        if box:
            print("%d %d %d %d" % box)
    elif cmd == "differs":
        x, y, w, h = map(int, argv[3:7])
        iw, ih, image = read_png(argv[7])
        if (iw, ih) != (w, h):
            print("1")
            return
        differ = sum(sum(1 for i in range(0, 3 * w, 3) if a[i:i + 3] != b[i:i + 3])
                     for a, b in zip(rgb_rows(screen, x, y, w, h), image))
        print("%.4f" % (differ / max(w * h, 1)))
    elif cmd == "unblocked":
        x, y, w, h = map(int, argv[3:7])
        print("%.4f" % unblocked(rect_rows(screen, x, y, w, h)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
