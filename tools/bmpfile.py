"""Windows bitmap files (.bmp): the headers the project's pictures are written
with, for the edition's pictures, the resources and the damaged pictures of
the hostile corpus, and their fields read back.

Every field is little-endian; a file is the 14-byte file header, an
information header (40 bytes, or 12 for the old core header), an optional
colour table and the pixel rows, each row padded to four bytes.
"""
import struct

FILE_HEADER_BYTES = 14
INFO_HEADER_BYTES = 40
# 72 dots per inch, in pixels per metre.
PIXELS_PER_METRE = 2835
BI_RGB, BI_RLE8, BI_RLE4 = 0, 1, 2


def row_bytes(width, bits):
    """One row of pixels with its padding to a whole number of 32-bit words."""
    return ((width * bits + 31) // 32) * 4


def file_header(file_size, offset):
    """The "BM" header: the file's size and where its pixels start."""
    return struct.pack("<2sIHHI", b"BM", file_size, 0, 0, offset)


def info_header(width, height, bits, compression=BI_RGB, image_size=0, colours_used=0, colours_important=0):
    """The 40-byte information header; a negative height puts the top row first."""
    return struct.pack("<IiiHHIIiiII", INFO_HEADER_BYTES, width, height, 1, bits, compression, image_size,
                       PIXELS_PER_METRE, PIXELS_PER_METRE, colours_used, colours_important)


def core_header(width, height, bits):
    """The 12-byte core header of the first bitmap files, with 16-bit sides."""
    return struct.pack("<IHHHH", 12, width, height, 1, bits)


def bitmap_file(info, table, pixels, offset=None):
    """A whole file: the pixels follow the colour table unless offset says
    otherwise, as a damaged file may."""
    start = FILE_HEADER_BYTES + len(info) + len(table)
    return file_header(start + len(pixels), start if offset is None else offset) + info + table + pixels


def read_headers(data):
    """The fields of the file header and of the information header."""
    magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    (header_size, width, height, planes, bits, compression,
     image_size) = struct.unpack_from("<IiiHHII", data, FILE_HEADER_BYTES)
    return dict(data=data, magic=magic, size=size, offset=offset, header_size=header_size,
                width=width, height=height, planes=planes, bits=bits,
                compression=compression, image_size=image_size)
