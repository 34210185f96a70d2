#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: small BMP, ICO/CUR, PCX and GIF files built
here, field by field, each prefixed with the byte that chooses the screen and the place
(fuzz/fuzz_load.h: bits 0-2 depth, bits 3-5 corner).

    fuzz/make_corpus.py            rewrites fuzz/corpus/<target>/

A seed named refused-* is one its reader refuses with a message, which ends the program;
short-* is cut before its end, where the reader may stop either way; every other seed loads
and returns. tests/import/fuzz_regressions_test.cpp holds the seeds to that.
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Selector bytes: depth 8, 15, 16, 24, 32 at the top-left corner, and two placements across
# the screen's edges.
DEPTH_8, DEPTH_15, DEPTH_16, DEPTH_24, DEPTH_32 = 0, 1, 2, 3, 4
AT_ORIGIN, ACROSS_LEFT_TOP, ACROSS_RIGHT_BOTTOM = 0 << 3, 2 << 3, 3 << 3


def selector(depth, corner=AT_ORIGIN):
    return bytes([depth | corner])


# ---------------------------------------------------------------------------------------
# BMP, ICO, CUR

def rgbquads(count):
    # Colours that differ in every channel, so a swapped channel shows.
    return b"".join(struct.pack("<BBBB", (i * 7) & 255, (i * 13 + 5) & 255, (i * 29 + 9) & 255, 0)
                    for i in range(count))


def info_header(width, height, bits, compression=0, size=40):
    header = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, 0,
                         2835, 2835, 0, 0)
    return header + bytes(size - 40)


def stride(width, bits):
    row = (width * bits + 7) // 8
    return (row + 3) & ~3


def pixel_rows(width, height, bits):
    out = bytearray()
    for r in range(height):
        row = bytearray(stride(width, bits))
        for i in range(len(row)):
            row[i] = (r * 31 + i * 17 + 3) & 255
        out += row
    return bytes(out)


def bitmap(width, height, bits, compression=0, info_size=40):
    entries = {1: 2, 4: 16, 8: 256}.get(bits, 0)
    table = rgbquads(entries)
    off_bits = 14 + info_size + len(table)
    pixels = pixel_rows(width, abs(height), bits)
    file_header = struct.pack("<HIHHI", 0x4D42, off_bits + len(pixels), 0, 0, off_bits)
    return file_header + info_header(width, height, bits, compression, info_size) + table + pixels


def icon_image(size, bits):
    entries = {1: 2, 4: 16, 8: 256}.get(bits, 0)
    mask = bytes(stride(size, 1) * size)
    return info_header(size, 2 * size, bits) + rgbquads(entries) + pixel_rows(size, size, bits) + mask


def icon_file(images, kind=1):
    """images: (size, bits) pairs, in directory order; kind 1 icon, 2 cursor."""
    directory = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    entries, bodies = b"", b""
    for size, bits in images:
        body = icon_image(size, bits)
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, bits, len(body), offset)
        bodies += body
        offset += len(body)
    return directory + entries + bodies


# ---------------------------------------------------------------------------------------
# PCX

def pcx_header(bytes_per_line, rows, planes=1, bits=8, manufacturer=10):
    header = struct.pack("<BBBBhhhhhh", manufacturer, 5, 1, bits, 0, 0, bytes_per_line - 1,
                         rows - 1, 72, 72)
    header += bytes(48) + bytes([0, planes]) + struct.pack("<hhhh", bytes_per_line, 1, 0, 0)
    return header + bytes(128 - len(header))


def pcx_encode(line):
    out = bytearray()
    i = 0
    while i < len(line):
        run = 1
        while i + run < len(line) and line[i + run] == line[i] and run < 63:
            run += 1
        if run > 1 or line[i] >= 0xC0:
            out += bytes([0xC0 | run, line[i]])
        else:
            out.append(line[i])
        i += run
    return bytes(out)


def pcx_palette():
    return b"\x0c" + bytes(((i * 3 + c * 85) & 255) for i in range(256) for c in range(3))


def pcx(width, rows, planes=1, bits=8, manufacturer=10, palette=True):
    data = bytearray()
    for r in range(rows):
        for p in range(planes):
            line = bytes(((c // 3) * 5 + r * 11 + p * 40) & 255 for c in range(width))
            data += pcx_encode(line)
    body = pcx_header(width, rows, planes, bits, manufacturer) + bytes(data)
    return body + (pcx_palette() if palette else b"")


# ---------------------------------------------------------------------------------------
# GIF

def lzw(indices, min_code_size):
    """Plain LZW with a clear code first and the end code last, as a GIF encoder writes it."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, size = end + 1, min_code_size + 1
    codes = [(clear, size)]
    current = b""
    for v in indices:
        candidate = current + bytes([v])
        if candidate in table:
            current = candidate
            continue
        codes.append((table[current], size))
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        current = bytes([v])
    if current:
        codes.append((table[current], size))
    codes.append((end, size))
    bits, count, out = 0, 0, bytearray()
    for code, width in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 255)
    return bytes(out)


def sub_blocks(data, size=255):
    out = bytearray()
    for i in range(0, len(data), size):
        chunk = data[i:i + size]
        out += bytes([len(chunk)]) + chunk
    return bytes(out) + b"\x00"


def colour_table(count):
    return bytes(((i * 37 + c * 90) & 255) for i in range(count) for c in range(3))


def gif(width, height, table_bits=3, interlaced=False, transparent=None, local=False,
        comment=False, blocks_before=b"", trailer_first=False, min_code_size=None):
    count = 1 << (table_bits + 1)
    out = b"GIF89a" + struct.pack("<HHBBB", width + 2, height + 1, 0x80 | table_bits, 1, 0)
    out += colour_table(count)
    out += blocks_before
    if trailer_first:
        return out + b"\x3b"
    if comment:
        out += b"\x21\xfe" + sub_blocks(b"made for the fuzzer's seed corpus")
    if transparent is not None:
        out += b"\x21\xf9\x04" + struct.pack("<BHB", 1, 0, transparent) + b"\x00"
    packed = (0x80 | table_bits if local else 0) | (0x40 if interlaced else 0)
    out += b"\x2c" + struct.pack("<HHHHB", 1, 1, width, height, packed)
    if local:
        out += colour_table(count)[::-1]
    m = min_code_size or max(2, table_bits + 1)
    indices = [((c * 3 + r * 5) % count) for r in range(height) for c in range(width)]
    out += bytes([m]) + sub_blocks(lzw(indices, m))
    return out + b"\x3b"


# ---------------------------------------------------------------------------------------

def corpus():
    return {
        "bmp": [
            ("8bit-5x3", selector(DEPTH_8), bitmap(5, 3, 8)),
            ("8bit-5x3-direct", selector(DEPTH_32), bitmap(5, 3, 8)),
            ("4bit-7x2", selector(DEPTH_16), bitmap(7, 2, 4)),
            ("4bit-7x2-palette", selector(DEPTH_8, ACROSS_LEFT_TOP), bitmap(7, 2, 4)),
            ("1bit-20x2", selector(DEPTH_15), bitmap(20, 2, 1)),
            ("1bit-33x3-24bpp", selector(DEPTH_24), bitmap(33, 3, 1)),
            ("24bit-10x3", selector(DEPTH_24, ACROSS_RIGHT_BOTTOM), bitmap(10, 3, 24)),
            ("24bit-10x3-palette", selector(DEPTH_8), bitmap(10, 3, 24)),
            ("32bit-4x2", selector(DEPTH_32), bitmap(4, 2, 32)),
            ("top-down-4x2", selector(DEPTH_32), bitmap(4, -2, 24)),
            ("refused-rle8", selector(DEPTH_8), bitmap(4, 2, 8, compression=1)),
            ("v5-header-8bit", selector(DEPTH_16), bitmap(6, 2, 8, info_size=124)),
        ],
        "ico": [
            ("4bit-and-8bit", selector(DEPTH_32), icon_file([(16, 4), (16, 8)])),
            ("8bit-palette", selector(DEPTH_8), icon_file([(8, 8)])),
            ("1bit-16", selector(DEPTH_16), icon_file([(16, 1)])),
            ("4bit-across-edge", selector(DEPTH_24, ACROSS_RIGHT_BOTTOM), icon_file([(8, 4)])),
            ("cursor", selector(DEPTH_15), icon_file([(8, 4)], kind=2)),
            ("24bit-only", selector(DEPTH_32), icon_file([(8, 24)])),
            ("refused-type-3", selector(DEPTH_8), icon_file([(8, 8)], kind=3)),
        ],
        "pcx": [
            ("1plane-12x4", selector(DEPTH_8), pcx(12, 4)),
            ("1plane-12x4-direct", selector(DEPTH_32, ACROSS_LEFT_TOP), pcx(12, 4)),
            ("3plane-4x3", selector(DEPTH_24), pcx(4, 3, planes=3)),
            ("3plane-5x2-palette", selector(DEPTH_8), pcx(5, 2, planes=3)),
            ("4planes", selector(DEPTH_16), pcx(4, 2, planes=4)),
            ("refused-4bit", selector(DEPTH_8), pcx(4, 2, bits=4)),
            ("refused-not-pcx", selector(DEPTH_8), pcx(4, 2, manufacturer=9)),
            ("short-no-palette", selector(DEPTH_15), pcx(6, 2, palette=False)),
        ],
        "gif": [
            ("6x4", selector(DEPTH_8), gif(6, 4)),
            ("6x4-direct", selector(DEPTH_32), gif(6, 4)),
            ("interlaced-5x9", selector(DEPTH_16), gif(5, 9, interlaced=True)),
            ("transparent-local", selector(DEPTH_24), gif(7, 3, transparent=4, local=True)),
            ("transparent-palette", selector(DEPTH_8, ACROSS_LEFT_TOP), gif(7, 3, transparent=2)),
            ("comment-1bit-table", selector(DEPTH_15), gif(4, 4, table_bits=0, comment=True)),
            ("256-colours-40x30", selector(DEPTH_32, ACROSS_RIGHT_BOTTOM), gif(40, 30, table_bits=7)),
            ("trailer-first", selector(DEPTH_8), gif(4, 4, trailer_first=True)),
            ("skipped-block", selector(DEPTH_16), gif(4, 2, blocks_before=b"\x00\x00\x00\xfe\x00")),
            ("refused-bad-block", selector(DEPTH_8), gif(4, 2, blocks_before=b"\x07\x02ab\x4a")),
        ],
    }


def main():
    for target, files in corpus().items():
        folder = os.path.join(HERE, "corpus", target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, prefix, body in files:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(prefix + body)


if __name__ == "__main__":
    main()
