#!/usr/bin/env python3
"""Draws the runner mini-game's sprite sheets as PNG files.

Each figure is built as a mask of filled shapes; the mask's edge pixels take the cyan outline and
the inside the dark teal fill, so a new pose only needs its shapes. Clouds and the ground use the
teal alone. Run from anywhere:  python3 frontend/scripts/runner-sprites.py
"""
import os
import struct
import zlib

OUTLINE = (0x4D, 0xEE, 0xEA, 255)
FILL = (0x24, 0x4B, 0x4E, 255)
CLEAR = (0, 0, 0, 0)

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'runner', 'sprites')

EMPTY, BODY, EYE, HOLE = 0, 1, 2, 3


class Mask:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.cells = [[EMPTY] * width for _ in range(height)]

    def set(self, x, y, value):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.cells[y][x] = value

    def get(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            return self.cells[y][x]
        return EMPTY

    def rect(self, x, y, w, h, value=BODY):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, value)

    def ellipse(self, cx, cy, rx, ry, value=BODY):
        for yy in range(self.height):
            for xx in range(self.width):
                dx = (xx + 0.5 - cx) / rx
                dy = (yy + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    self.set(xx, yy, value)

    def span_rows(self, y0, y1, left, right, value=BODY):
        """Fills rows y0..y1 between left(y) and right(y), both inclusive."""
        for yy in range(y0, y1 + 1):
            self.rect(round(left(yy)), yy, round(right(yy)) - round(left(yy)) + 1, 1, value)

    def solid(self, x, y):
        return self.get(x, y) in (BODY, EYE)


def outlined(mask):
    """Edge pixels of the figure in cyan, the inside in teal, eyes cyan, holes clear."""
    pixels = []
    for y in range(mask.height):
        row = []
        for x in range(mask.width):
            cell = mask.get(x, y)
            if cell == EYE:
                row.append(OUTLINE)
            elif cell == BODY:
                edge = not all(mask.solid(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                row.append(OUTLINE if edge else FILL)
            else:
                row.append(CLEAR)
        pixels.append(row)
    return pixels


def silhouette(mask):
    """The whole figure in teal, without outline or eye."""
    return [[FILL if mask.get(x, y) in (BODY, EYE, HOLE) else CLEAR for x in range(mask.width)]
            for y in range(mask.height)]


def edge_only(mask):
    """Only the figure's edge, in teal: light shapes that stay in the background."""
    pixels = []
    for y in range(mask.height):
        row = []
        for x in range(mask.width):
            inside = mask.solid(x, y)
            edge = inside and not all(mask.solid(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            row.append(FILL if edge else CLEAR)
        pixels.append(row)
    return pixels


def sheet(width, height, frames):
    """Places (x offset, pixel rows) frames side by side on a clear strip."""
    pixels = [[CLEAR] * width for _ in range(height)]
    for offset, frame in frames:
        for y, row in enumerate(frame):
            for x, colour in enumerate(row):
                if colour[3]:
                    pixels[y][offset + x] = colour
    return pixels


def write_png(name, pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = b''.join(b'\x00' + b''.join(bytes(c) for c in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9))
    png += chunk(b'IEND', b'')
    with open(os.path.join(OUT_DIR, name), 'wb') as f:
        f.write(png)


# Dinosaur, 44 x 47, facing right ------------------------------------------------------------

def dino(legs, eye='open'):
    m = Mask(44, 47)
    # head with rounded top and a shorter lower jaw
    m.rect(24, 0, 18, 2)
    m.rect(22, 2, 22, 12)
    m.rect(22, 14, 14, 4)
    m.rect(36, 14, 5, 1)  # lip line of the upper jaw
    # neck, body and a tail that rises to the left
    m.rect(20, 12, 10, 12)
    m.rect(10, 18, 18, 2)
    m.rect(8, 20, 22, 14)
    m.rect(4, 20, 6, 8)
    m.rect(1, 15, 5, 8)
    m.rect(0, 11, 3, 6)
    # small arm with claws
    m.rect(30, 23, 5, 3)
    m.rect(32, 26, 3, 2)
    # legs: back leg at x 11, front leg at x 22
    for x, up in zip((11, 22), legs):
        if up:
            m.rect(x, 34, 5, 6)
            m.rect(x, 39, 8, 3)
        else:
            m.rect(x, 34, 5, 10)
            m.rect(x, 44, 8, 3)
    if eye == 'open':
        m.rect(27, 4, 3, 3, EYE)
    else:  # hollow: a ring with a clear middle
        m.rect(26, 3, 5, 5, EYE)
        m.rect(27, 4, 3, 3, HOLE)
    return m


def duck(legs):
    m = Mask(59, 30)
    m.rect(0, 5, 8, 4)
    m.rect(4, 6, 8, 7)
    m.rect(10, 5, 24, 2)
    m.rect(8, 7, 28, 13)
    m.rect(38, 0, 18, 2)
    m.rect(36, 2, 23, 12)
    m.rect(36, 14, 14, 4)
    m.rect(50, 14, 5, 1)
    m.rect(38, 18, 4, 3)
    for x, up in zip((12, 26), legs):
        if up:
            m.rect(x, 20, 5, 3)
            m.rect(x, 23, 8, 3)
        else:
            m.rect(x, 20, 5, 7)
            m.rect(x, 27, 8, 3)
    m.rect(41, 4, 3, 3, EYE)
    return m


# Flyer, 46 x 38, facing left ----------------------------------------------------------------

def flyer(wings_up):
    m = Mask(46, 38)
    m.rect(1, 14, 11, 3)  # beak
    m.rect(4, 17, 6, 1)
    m.rect(8, 11, 8, 7)  # head
    m.rect(14, 9, 6, 3)  # crest
    m.rect(18, 7, 4, 3)
    m.rect(14, 11, 8, 4)  # back of the head
    m.rect(16, 14, 18, 1)  # body
    m.rect(14, 15, 22, 6)
    m.rect(16, 21, 16, 1)
    m.rect(36, 17, 8, 2)  # tail
    m.rect(42, 15, 3, 6)
    if wings_up:
        m.span_rows(0, 14, lambda y: 24 - 7 * y / 14, lambda y: 27 + 6 * y / 14)
    else:
        m.span_rows(21, 37, lambda y: 17 + 5 * (y - 21) / 16, lambda y: 33 - 8 * (y - 21) / 16)
    m.rect(10, 12, 2, 2, EYE)
    return m


# Cacti ----------------------------------------------------------------------------------------

def cactus(m, ox, width, height, trunk_w, arm_w, left_arm, right_arm, top=0, arm_len=None):
    """A cactus in the box (ox, 0, width, height) with optional arms at the given heights."""
    trunk_x = ox + (width - trunk_w) // 2
    arm_len = arm_len or max(7, height // 4)
    m.rect(trunk_x + 1, top, trunk_w - 2, 1)
    m.rect(trunk_x, top + 1, trunk_w, height - top - 1)
    if left_arm is not None:
        ax = ox + 1
        m.rect(ax + 1, left_arm, arm_w - 2, 1)
        m.rect(ax, left_arm + 1, arm_w, arm_len)
        m.rect(ax, left_arm + arm_len - arm_w + 1, trunk_x - ax + 1, arm_w)
    if right_arm is not None:
        ax = ox + width - 1 - arm_w
        m.rect(ax + 1, right_arm, arm_w - 2, 1)
        m.rect(ax, right_arm + 1, arm_w, arm_len)
        m.rect(trunk_x + trunk_w - 1, right_arm + arm_len - arm_w + 1, ax - (trunk_x + trunk_w - 1) + arm_w, arm_w)
    # spines: cyan dots down the middle of the trunk
    for y in range(top + 4, height - 3, 6):
        m.set(trunk_x + trunk_w // 2, y, EYE)


SMALL_CACTI = [
    dict(left_arm=8, right_arm=12),
    dict(left_arm=14, right_arm=6),
    dict(left_arm=10, right_arm=None),
    dict(left_arm=None, right_arm=9),
    dict(left_arm=12, right_arm=16, top=4),
    dict(left_arm=18, right_arm=11, top=2),
]


def small_cactus(options):
    m = Mask(17, 35)
    cactus(m, 0, 17, 35, trunk_w=5, arm_w=3, **options)
    return m


def large_cactus(width, left_arm, right_arm, top=0):
    m = Mask(width, 50)
    cactus(m, 0, width, 50, trunk_w=9 if width % 2 else 8, arm_w=4, left_arm=left_arm, right_arm=right_arm,
           top=top, arm_len=14)
    return m


def cactus_cluster():
    m = Mask(75, 50)
    cactus(m, 0, 25, 50, trunk_w=9, arm_w=4, left_arm=14, right_arm=None, top=0, arm_len=14)
    cactus(m, 25, 24, 50, trunk_w=8, arm_w=4, left_arm=None, right_arm=22, top=10, arm_len=12)
    cactus(m, 50, 25, 50, trunk_w=9, arm_w=4, left_arm=20, right_arm=10, top=4, arm_len=14)
    return m


# Clouds and ground ---------------------------------------------------------------------------

def cloud(scale, height):
    m = Mask(46 * scale, height)
    for cx, cy, rx, ry in ((14, 8.5, 10, 4.5), (25, 5.5, 9, 5), (34, 8.5, 10, 4)):
        m.ellipse(cx * scale, cy * scale, rx * scale, ry * scale)
    m.rect(5 * scale, 9 * scale, 37 * scale, 3 * scale)
    return m


def ground():
    width, height = 1200, 12
    pixels = [[CLEAR] * width for _ in range(height)]
    seed = 20261215

    def rand(n):
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        return seed % n

    line = [2] * width
    x = 0
    while x < width - 12:
        x += 25 + rand(70)
        length = 3 + rand(5)
        shift = -1 if rand(2) else 1
        for i in range(min(length, width - x)):
            line[x + i] = 2 + shift
        x += length
    for x in range(width):
        pixels[line[x]][x] = FILL
        if line[x] != 2:  # keep the bump joined to the line at its ends
            if x > 0 and line[x - 1] == 2:
                pixels[2][x] = FILL
            if x + 1 < width and line[x + 1] == 2:
                pixels[2][x] = FILL
    # pebbles and dashes under the line
    for _ in range(140):
        px, py, length = rand(width - 4), 5 + rand(6), 1 + rand(4)
        for i in range(length):
            pixels[py][px + i] = FILL
    return pixels


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    write_png('no_walk.png', outlined(dino((False, False))))
    write_png('run.png', sheet(93, 47, [(0, outlined(dino((False, True)))), (49, outlined(dino((True, False))))]))
    write_png('duck.png', sheet(123, 30, [(0, outlined(duck((False, True)))), (64, outlined(duck((True, False))))]))
    dead = dino((False, False), eye='hollow')
    write_png('dead.png', sheet(93, 47, [(0, outlined(dead)), (49, silhouette(dead))]))
    write_png('cactus_small.png',
              sheet(127, 35, [(22 * i, outlined(small_cactus(o))) for i, o in enumerate(SMALL_CACTI)]))
    write_png('cactus_large.png', sheet(165, 50, [
        (0, outlined(large_cactus(25, 12, 18))),
        (30, outlined(large_cactus(24, 20, 10))),
        (60, outlined(large_cactus(25, 16, 8, top=3))),
        (90, outlined(cactus_cluster())),
    ]))
    write_png('flyer.png', sheet(96, 38, [(0, outlined(flyer(True))), (50, outlined(flyer(False)))]))
    write_png('cloud_small.png', edge_only(cloud(1, 13)))
    write_png('cloud_large.png', edge_only(cloud(2, 27)))
    write_png('ground.png', ground())


if __name__ == '__main__':
    main()
