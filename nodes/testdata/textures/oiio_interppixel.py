"""The image library's own bilinear lookup with periodic wrap (ImageBuf.interppixel).

Arguments: the raw float32 file, width, height, channels, then x y pairs in texel space. Prints
the channels of each lookup, one line per position.
"""
import sys

import numpy as np
import OpenImageIO as oiio

path, width, height, channels = sys.argv[1:5]
width, height, channels = int(width), int(height), int(channels)
points = [float(a) for a in sys.argv[5:]]
pixels = np.fromfile(path, dtype=np.float32).reshape(height, width, channels)
buffer = oiio.ImageBuf(oiio.ImageSpec(width, height, channels, oiio.FLOAT))
buffer.set_pixels(oiio.ROI(0, width, 0, height), pixels)
for x, y in zip(points[0::2], points[1::2]):
    print(" ".join("%.9g" % v for v in buffer.interppixel(x, y, wrap="periodic")))
