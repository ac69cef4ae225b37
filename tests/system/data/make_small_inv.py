#!/usr/bin/env python3
"""Writes small.inv, the archive the format suite expects for its fixed directory, straight
from the layout (an encoder of its own: Python's zlib at level 1, lengths by hand).

    python3 make_small_inv.py > small.inv
"""
import struct
import sys
import zlib

BLOCK = 16384


def i32(v):
    return struct.pack('<i', v)


def string(text):
    b = text.encode('cp1251')
    return i32(len(b)) + b


def dos(y, mo, d, h, mi, s):
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s // 2)


def segment(data):
    out = b'EC2\0'
    for at in range(0, len(data), BLOCK):
        block = data[at:at + BLOCK]
        packed = zlib.compress(block, 1)
        if len(packed) <= BLOCK:
            out += i32(len(packed)) + packed
        else:
            out += i32(-len(block)) + block
    return out + i32(0)


def noise(count, seed):
    out = bytearray()
    x = seed
    for _ in range(count):
        x = (x * 1103515245 + 12345) & 0x7fffffff
        out.append((x >> 16) & 0xff)
    return bytes(out)


def text(count):
    out = bytearray()
    n = 0
    while len(out) < count:
        out += ('Ред %05d: етикет, цена и код\r\n' % n).encode('cp1251')
        n += 1
    return bytes(out[:count])


# The suite's directory: name as archived, contents, date.
FILES = [
    ('C:\\Velora\\Bases\\Empty.txt', b'', dos(2026, 3, 1, 10, 20, 30)),
    ('C:\\Velora\\Bases\\Шаблон.RTF', text(BLOCK + 1000), dos(2025, 12, 31, 23, 59, 58)),
    ('C:\\Velora\\Bases\\noise.bin', noise(BLOCK + 10, 7), dos(2026, 1, 1, 0, 0, 0)),
]
LIST_DATE = dos(2026, 2, 1, 8, 0, 0)

listing = b''.join(name.encode('cp1251') + b'\t' + str(date).encode() + b'=' + str(len(data)).encode() + b'\r\n'
                   for name, data, date in FILES)
total = sum(len(data) for _, data, _ in FILES) + len(listing)

out = string('DataBases') + i32(total) + i32(len(FILES))
out += string('FILE:LIST') + i32(LIST_DATE) + segment(listing)
for name, data, date in FILES:
    out += string(name.lower()) + i32(date) + segment(data)
out += i32(0)
sys.stdout.buffer.write(out)
