"""Reads a PNG with the standard library only, as an independent check of the
program's pictures: prints width, height, bit depth, colour type and palette
entries, and writes the unfiltered pixel bytes (rows top first) to a file."""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def main(path, out_path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG signature")
    pos = 8
    header = None
    palette = b""
    compressed = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            sys.exit("bad CRC in " + kind.decode())
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 3 or interlace != 0:
        sys.exit("not an 8-bit non-interlaced palette picture")
    raw = zlib.decompress(compressed)
    pixels = bytearray()
    previous = bytearray(width)
    for y in range(height):
        row = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, line = row[0], bytearray(row[1:])
        for x in range(width):
            left = line[x - 1] if x > 0 else 0
            up = previous[x]
            corner = previous[x - 1] if x > 0 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                line[x] = (line[x] + paeth(left, up, corner)) & 255
            elif kind != 0:
                sys.exit("unknown filter")
        pixels += line
        previous = line
    open(out_path, "wb").write(pixels)
    print(width, height, depth, colour, len(palette) // 3)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
