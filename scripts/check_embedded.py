#!/usr/bin/env python3
"""Checks a source made by embed_blob against the file it embeds, with Python's own zlib:
the byte array inflates to exactly the file, and the sizes the accessor passes are right."""
import re
import sys
import zlib

generated, original = sys.argv[1], sys.argv[2]
text = open(generated, encoding="utf-8").read()
array = re.search(r"kStream\[\] = \{(.*?)\};", text, re.S).group(1)
stream = bytes(int(item, 16) for item in re.findall(r"0x([0-9a-f]{2})", array))
stored, inflated = map(int, re.search(r"kStream, (\d+)u, (\d+)u,", text).groups())
source = open(original, "rb").read()

problems = []
if zlib.decompress(stream) != source:
    problems.append("the stream does not inflate to the source file")
if stored != len(stream):
    problems.append(f"stored size {stored}, stream has {len(stream)} bytes")
if inflated != len(source):
    problems.append(f"inflated size {inflated}, source has {len(source)} bytes")
if problems:
    sys.exit(f"{generated}: " + "; ".join(problems))
