"""Python's zlib on one file, for the interoperability tests of the compression functions.

usage: zlib_codec.py inflate|deflate INPUT OUTPUT
"""
import sys
import zlib


def main():
    mode, source, target = sys.argv[1:4]
    with open(source, "rb") as f:
        data = f.read()
    result = zlib.decompress(data) if mode == "inflate" else zlib.compress(data, 9)
    with open(target, "wb") as f:
        f.write(result)


if __name__ == "__main__":
    main()
