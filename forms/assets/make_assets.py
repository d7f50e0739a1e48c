#!/usr/bin/env python3
"""Draws the program's pictures and icons and writes them as BMP, ICO and PNG files.

    make_assets.py [OUTDIR]     (default: the folder this script is in)

Only the standard library is used and every byte is written here, so the same script always
gives the same files. The shapes are tested at pixel centres with plain arithmetic (no
trigonometry or square roots), which keeps the output identical on every machine.
"""

import struct
import sys
import zlib
from pathlib import Path

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
NAVY = (0, 0, 128)
MAGENTA = (255, 0, 128)
LIME = (0, 255, 0)
GREEN = (0, 128, 0)
RED = (255, 0, 0)
YELLOW = (255, 255, 0)

# The 16 standard VGA colours, in their usual order, for the icons.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# Where a shape function leaves a pixel see-through.
CLEAR = None


def in_ellipse(x, y, left, top, right, bottom):
    """Whether pixel (x, y) has its centre inside the ellipse filling columns left..right and
    rows top..bottom, both ends included."""
    cx, cy = (left + right + 1) / 2, (top + bottom + 1) / 2
    rx, ry = (right + 1 - left) / 2, (bottom + 1 - top) / 2
    dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
    return dx * dx + dy * dy <= 1


def in_circle(px, py, cx, cy, r):
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


# --- pictures -----------------------------------------------------------------------------


# Each picture is drawn in the design's pixel coordinates, in which a pixel's centre is at
# whole numbers; a picture drawn finer asks for points between them.


def finer(pixel, k):
    """The picture drawn k times finer, each of its pixels the colour at the pixel's centre."""
    return lambda x, y: pixel((x + 0.5) / k - 0.5, (y + 0.5) / k - 0.5)


def ball_pixel(x, y):
    if in_ellipse(x, y, 17, 10, 260, 236):
        if not in_ellipse(x, y, 92, 82, 183, 164):
            return BLACK
        # The numeral 8: two rings, the lower one a little larger.
        upper = in_ellipse(x, y, 124, 94, 151, 123) and not in_ellipse(x, y, 131, 101, 144, 116)
        lower = in_ellipse(x, y, 120, 120, 155, 153) and not in_ellipse(x, y, 128, 127, 147, 146)
        return BLACK if upper or lower else WHITE
    # The four colour fields; the left pair meets a few rows above the right pair.
    if x < 139.5:
        return NAVY if y < 123.5 else LIME
    return MAGENTA if y < 129.5 else RED


def answer_pixel(x, y):
    # A triangle with its apex at (89, 74) and its base on row 192 from x 16 to x 155.
    if 73.5 <= y < 192.5:
        t = (y - 74) / (192 - 74)
        if 89 + (16 - 89) * t - 0.5 <= x <= 89 + (155 - 89) * t + 0.5:
            return NAVY
    return BLACK


def rle8(row):
    """One row run-length encoded as BMP's RLE8 has it, with its end-of-line mark."""
    out = b""
    at = 0
    while at < len(row):
        run = 1
        while at + run < len(row) and run < 255 and row[at + run] == row[at]:
            run += 1
        out += bytes((run, row[at]))
        at += run
    return out + b"\x00\x00"


def bmp8(width, height, pixel, compressed=False):
    """A 256-colour bottom-up BMP; the palette holds the colours used, then black. The large
    pictures for fine screens are run-length encoded: solid shapes make long runs."""
    rows = [[pixel(x, y) for x in range(width)] for y in range(height)]
    colours = sorted({c for row in rows for c in row})
    index = {c: i for i, c in enumerate(colours)}
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    palette += bytes(4 * (256 - len(colours)))
    stride = (width + 3) // 4 * 4
    if compressed:
        data = b"".join(rle8([index[c] for c in row]) for row in reversed(rows)) + b"\x00\x01"
    else:
        data = b"".join(
            bytes(index[c] for c in row) + bytes(stride - width) for row in reversed(rows)
        )
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1 if compressed else 0,
                       len(data), 3780, 3780, 256, 0)
    return header + info + palette + data


# --- icons --------------------------------------------------------------------------------
# Each icon is drawn on a 32-unit grid scaled to the size asked for, so the 16-pixel and
# larger versions keep the shapes of the 32-pixel one.


def face(s, x, y, outline_colour, fill):
    """The disc every icon stands on: a one-unit outline round a filled face, or CLEAR."""
    u = s / 32
    px, py = (x + 0.5) / u, (y + 0.5) / u
    if not in_circle(px, py, 16, 16, 15.6):
        return CLEAR, px, py
    ring = max(1.6, 1.1 / u)
    if not in_circle(px, py, 16, 16, 15.6 - ring):
        return outline_colour, px, py
    return fill, px, py


def eyes(px, py):
    return any(((px - ex) / 2.2) ** 2 + ((py - 12) / 3.4) ** 2 <= 1 for ex in (11, 21))


def smiley_pixel(s, x, y):
    colour, px, py = face(s, x, y, BLACK, YELLOW)
    if colour != YELLOW:
        return colour
    stroke = max(2.2, 1.2 * 32 / s)
    smile = py > 18 and in_circle(px, py, 16, 14, 9 + stroke / 2) and not in_circle(
        px, py, 16, 14, 9 - stroke / 2)
    return BLACK if eyes(px, py) or smile else YELLOW


def tongue_pixel(s, x, y):
    colour, px, py = face(s, x, y, BLACK, YELLOW)
    if colour != YELLOW:
        return colour
    if eyes(px, py):
        return BLACK
    # An open mouth: the lower half of a disc, its rim black and a red tongue inside.
    if py >= 17 and in_circle(px, py, 16, 17, 10):
        rim = max(1.6, 1.1 * 32 / s)
        inside = py >= 17 + rim and in_circle(px, py, 16, 17, 10 - rim)
        tongue = ((px - 16) / 5.5) ** 2 + ((py - 25) / 4) ** 2 <= 1
        return RED if inside and tongue else BLACK
    return YELLOW


def question_pixel(s, x, y):
    colour, px, py = face(s, x, y, BLACK, GREEN)
    if colour != GREEN:
        return colour
    stroke = max(3.6, 1.6 * 32 / s)
    # The hook: the upper half and the lower right quarter of a ring, then the stem below it.
    ring = in_circle(px, py, 16, 12, 5.5 + stroke / 2) and not in_circle(
        px, py, 16, 12, 5.5 - stroke / 2)
    hook = ring and (py <= 12 or px >= 16)
    stem = abs(px - 16) <= stroke / 2 and 15 <= py <= 21
    dot = in_circle(px, py, 16, 25, stroke / 2 + 0.4)
    return WHITE if hook or stem or dot else GREEN


def ico(pixel, sizes=(32, 16)):
    """An icon file holding one 16-colour image per size, each with its transparency mask."""
    images = []
    for s in sizes:
        rows = [[pixel(s, x, y) for x in range(s)] for y in range(s)]
        xor_stride = (s * 4 + 31) // 32 * 4
        and_stride = (s + 31) // 32 * 4
        xor = b""
        mask = b""
        for row in reversed(rows):
            nibbles = [0 if c is CLEAR else VGA.index(c) for c in row]
            line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, s, 2))
            xor += line + bytes(xor_stride - len(line))
            bits = 0
            for c in row:
                bits = (bits << 1) | (c is CLEAR)
            line = bits.to_bytes(s // 8, "big")
            mask += line + bytes(and_stride - len(line))
        info = struct.pack("<IiiHHIIiiII", 40, s, 2 * s, 1, 4, 0, len(xor) + len(mask), 0, 0,
                           16, 0)
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in VGA)
        images.append((s, info + palette + xor + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in images:
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data))


def stored_deflate(data):
    # Stored (uncompressed) blocks keep the bytes independent of the zlib version, so a
    # fresh run can be compared with the committed file byte for byte.
    out = b"\x78\x01"
    for start in range(0, max(len(data), 1), 65535):
        block = data[start:start + 65535]
        last = start + 65535 >= len(data)
        out += struct.pack("<BHH", last, len(block), 0xFFFF ^ len(block)) + block
    return out + struct.pack(">I", zlib.adler32(data))


def png(pixel, s):
    """A palette PNG of one icon at size s, see-through where the icon is."""
    colours = [CLEAR] + VGA
    raw = b"".join(
        b"\x00" + bytes(colours.index(pixel(s, x, y)) for x in range(s)) for y in range(s))
    plte = bytes((0, 0, 0)) + b"".join(bytes(c) for c in VGA)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", s, s, 8, 3, 0, 0, 0))
            + png_chunk(b"PLTE", plte)
            + png_chunk(b"tRNS", b"\x00")
            + png_chunk(b"IDAT", stored_deflate(raw))
            + png_chunk(b"IEND", b""))


def assets():
    yield "ball.bmp", bmp8(288, 288, ball_pixel)
    yield "answer.bmp", bmp8(640, 480, answer_pixel)
    # Twice as fine, for screens at a scale above 1, named as Qt names such files.
    yield "ball@2x.bmp", bmp8(576, 576, finer(ball_pixel, 2), compressed=True)
    yield "answer@2x.bmp", bmp8(1280, 960, finer(answer_pixel, 2), compressed=True)
    yield "smiley.ico", ico(smiley_pixel)
    yield "question.ico", ico(question_pixel)
    yield "tongue.ico", ico(tongue_pixel)
    # The program reads its icons from these; the ICO files are for Windows.
    for name, pixel, sizes in (("smiley", smiley_pixel, (16, 32, 256)),
                               ("question", question_pixel, (16, 32)),
                               ("tongue", tongue_pixel, (32,))):
        for s in sizes:
            yield f"{name}-{s}.png", png(pixel, s)
            if s < 256:
                yield f"{name}-{s}@2x.png", png(pixel, 2 * s)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent
    out.mkdir(parents=True, exist_ok=True)
    for name, data in assets():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
