"""Oracle of written output files: reads each FILE with OpenImageIO's Python module, as a viewer
would, and compares its pixels with the source pixels encoded by numpy. Exits non-zero, saying
what differs, on a size, channel count or sample format other than expected, or on a sample
farther than TOLERANCE from the encoded source.

SOURCE (FILE SPACE FORMAT CHANNELS TOLERANCE COMPARE)...
  SOURCE     uint32 width, height; float32 linear rgb[height][width][3]
  SPACE      "sRGB" (IEC 61966-2-1 encoding, in float64) or "linear" (as given)
  FORMAT     the file's sample format as the image library names it: uint8, uint16, half, float
  CHANNELS   3, or 4 with an alpha that must be 1 everywhere
  COMPARE    "samples", or "means" to compare each channel's mean instead: for JPEG, whose
             subsampled chroma moves single samples of a small image far, but keeps the means
"""
import struct
import sys

import numpy as np
import OpenImageIO as oiio


def encoded(linear, space):
    x = np.clip(linear.astype(np.float64), 0.0, None)
    if space == "linear":
        return x
    if space == "sRGB":
        x = np.minimum(x, 1.0)
        return np.where(x <= 0.0031308, 12.92 * x, 1.055 * np.power(x, 1 / 2.4) - 0.055)
    sys.exit(f"unknown space {space}")


def check(path, linear, space, fmt, channels, tolerance, compare):
    height, width = linear.shape[:2]
    expected = encoded(linear, space)
    image = oiio.ImageInput.open(path)
    if image is None:
        sys.exit(f"{path}: {oiio.geterror()}")
    spec = image.spec()
    if (spec.width, spec.height, spec.nchannels) != (width, height, channels):
        sys.exit(f"{path}: {spec.width} x {spec.height} x {spec.nchannels}, "
                 f"expected {width} x {height} x {channels}")
    if str(spec.format) != fmt:
        sys.exit(f"{path}: format {spec.format}, expected {fmt}")
    pixels = image.read_image(oiio.FLOAT)
    image.close()
    pixels = np.asarray(pixels, np.float64).reshape(height, width, channels)
    if channels == 4 and np.any(pixels[..., 3] != 1.0):
        sys.exit(f"{path}: alpha not opaque: {pixels[..., 3].min()}")
    if compare == "means":
        difference = np.abs(pixels[..., :3].mean(axis=(0, 1)) - expected.mean(axis=(0, 1)))
        if difference.max() > tolerance:
            sys.exit(f"{path}: channel means differ by {difference}, more than {tolerance}")
        return
    worst = np.abs(pixels[..., :3] - expected)
    if worst.max() > tolerance:
        y, x, c = np.unravel_index(np.argmax(worst), worst.shape)
        sys.exit(f"{path}: pixel ({x}, {y}) channel {c} is {pixels[y, x, c]}, "
                 f"expected {expected[y, x, c]} within {tolerance}")


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<II", data)
    linear = np.frombuffer(data, "<f4", count=width * height * 3, offset=8)
    linear = linear.reshape(height, width, 3)
    files = sys.argv[2:]
    if not files or len(files) % 6:
        sys.exit("expected groups of FILE SPACE FORMAT CHANNELS TOLERANCE COMPARE")
    for i in range(0, len(files), 6):
        path, space, fmt, channels, tolerance, compare = files[i:i + 6]
        check(path, linear, space, fmt, int(channels), float(tolerance), compare)


main()
