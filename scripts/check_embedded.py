#!/usr/bin/env python3
"""Checks a source made by embed_blob against the files it embeds, with Python's own zlib: the
array inflates to exactly the files one after the other, the sizes the accessor passes are
right, so is the digest where there is one (their CRC-32), and a set's table names each file
with its place in the inflated bytes. With --zlib the one file is itself a zlib stream, embedded
as it is: the array equals it, and it is inflated too. With --raw the files are stored
uncompressed: the array equals them."""
import os
import re
import sys
import zlib

arguments = sys.argv[1:]
precompressed = arguments[0] == "--zlib"
stored_raw = arguments[0] == "--raw"
if precompressed or stored_raw:
    arguments = arguments[1:]
generated, originals = arguments[0], arguments[1:]
text = open(generated, encoding="utf-8").read()
# The array is one string literal of hexadecimal escapes, split over lines; its closing zero
# is not part of the stream.
literal = re.search(r"kStream\[\] =((?:\s*\"[^\"]*\")+);", text).group(1)
stream = bytes(int(item, 16) for item in re.findall(r"\\x([0-9a-f]{2})", literal))
sources = [open(original, "rb").read() for original in originals]
if stored_raw:
    # Stored as it is: the array is the files' bytes, and the accessor copies all of them.
    source = b"".join(sources)
    size = re.search(r"kStream \+ (\d+)u\)", text)
    if stream != source or not size or int(size.group(1)) != len(source):
        sys.exit(f"{generated}: the array or its size is not the source files' bytes")
    sys.exit(0)
stored, inflated = map(int, re.search(r"kStream, (\d+)u, (\d+)u,", text).groups())
if precompressed:
    if stream != sources[0]:
        sys.exit(f"{generated}: the array is not the stored zlib stream")
    sources = [zlib.decompress(sources[0])]
source = b"".join(sources)

problems = []
if zlib.decompress(stream) != source:
    problems.append("the stream does not inflate to the source files")
if stored != len(stream):
    problems.append(f"stored size {stored}, stream has {len(stream)} bytes")
if inflated != len(source):
    problems.append(f"inflated size {inflated}, the sources have {len(source)} bytes")
table = [(name, int(offset), int(size))
         for name, offset, size in re.findall(r'\{"([^"]*)", (\d+)u, (\d+)u\},', text)]
expected = []
if len(originals) > 1:
    offset = 0
    for original, content in zip(originals, sources):
        expected.append((os.path.basename(original), offset, len(content)))
        offset += len(content)
digest = re.search(r"Digest\(\) \{\n    return (\d+)u;", text)
if digest and int(digest.group(1)) != zlib.crc32(source):
    problems.append(f"digest {digest.group(1)}, the sources' CRC-32 is {zlib.crc32(source)}")
if table != expected:
    problems.append(f"the file table has {len(table)} rows, not the {len(expected)} expected")
if problems:
    sys.exit(f"{generated}: " + "; ".join(problems))
