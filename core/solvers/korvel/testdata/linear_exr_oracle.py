"""Reads a render's EXR with OpenImageIO and checks it against the render's own floats.

Usage: linear_exr_oracle.py image.exr pixels.bin  (pixels.bin: u32 width, u32 height, then
width * height * 3 little-endian f32, row by row). Exits non-zero on the first mismatch.
"""
import struct
import sys

import numpy as np
import OpenImageIO as oiio


def main():
    exr_path, raw_path = sys.argv[1], sys.argv[2]
    with open(raw_path, "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<II", data, 0)
    expected = np.frombuffer(data, dtype="<f4", offset=8).reshape(height, width, 3)
    image = oiio.ImageInput.open(exr_path)
    if image is None:
        print("cannot open", exr_path, oiio.geterror())
        return 1
    spec = image.spec()
    if (spec.width, spec.height, spec.nchannels) != (width, height, 3):
        print("size", spec.width, spec.height, spec.nchannels)
        return 1
    pixels = image.read_image(format="float")
    image.close()
    if not np.array_equal(np.asarray(pixels, dtype=np.float32), expected):
        print("pixels differ by up to", np.max(np.abs(pixels - expected)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
