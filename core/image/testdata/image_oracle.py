"""Oracles for the float images and the Fourier transforms; each mode exits non-zero on the first
mismatch. Files hold little-endian records; counts are uint32, values float32 or complex64.

fft1d FILE      (n, direction, in[n], out[n]): forward = numpy.fft.fft / n, inverse =
                numpy.fft.ifft * n, max error below 1e-5 * log2 n of the largest magnitude (exact
                for n = 1)
real FILE       (n, in[n] float32, out[n]): numpy.fft.fft of the reals, unscaled, same bound
fft2d FILE      (w, h, kind, in[w h], out[w h]), row-major: kind 0 forward of the real parts,
                1 forward, 2 inverse, 3 radix-2 forward, 4 radix-2 inverse; forward divides by
                w h; bound 1e-5 * log2(w h)
median FILE     (w, h, in[w h], out[w h]): scipy.ndimage's 3 x 3 filter over the texels inside
                the image (numpy.median of them: the middle one, or the mean of the two middle
                ones)
gaussian FILE   (w, h, sigma, kernel[w h]): exp(-(dx^2 + dy^2) / (2 sigma^2)) about the centre
                ((n - 1) / 2 along a side of n), normalised to a sum of 1
blur FILE       (w, h, kw, kh, sigma, in[w h], out[w h]): the direct sum of that kernel over the
                image, texels outside taking the nearest edge texel
convolve FILE   (sw, sh, kw, kh, src[sw sh], kernel[kw kh], out[sw sh]): |full convolution| at
                (x + kw // 2, y + kh // 2) by scipy.signal.convolve2d
"""
import struct
import sys

import numpy as np
from scipy import ndimage, signal


def fail(message):
    print(message)
    sys.exit(1)


class Reader:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        self.at = 0

    def more(self):
        return self.at < len(self.data)

    def u32(self):
        (value,) = struct.unpack_from("<I", self.data, self.at)
        self.at += 4
        return value

    def f32(self):
        (value,) = struct.unpack_from("<f", self.data, self.at)
        self.at += 4
        return value

    def array(self, dtype, count):
        values = np.frombuffer(self.data, dtype=dtype, count=count, offset=self.at)
        self.at += values.nbytes
        return values.astype(np.float64 if dtype == "<f4" else np.complex128)


def check_close(name, ours, reference, bound):
    scale = max(np.max(np.abs(reference)), 1e-30)
    error = np.max(np.abs(ours - reference)) / scale
    if not error <= bound:
        fail(f"{name}: relative error {error:.3g} above {bound:.3g}")


def fft1d(path):
    r = Reader(path)
    while r.more():
        n, direction = r.u32(), r.u32()
        x, ours = r.array("<c8", n), r.array("<c8", n)
        reference = np.fft.fft(x) / n if direction == 0 else np.fft.ifft(x) * n
        check_close(f"fft1d n={n} direction={direction}", ours, reference, 1e-5 * np.log2(n))


def real(path):
    r = Reader(path)
    while r.more():
        n = r.u32()
        x, ours = r.array("<f4", n), r.array("<c8", n)
        check_close(f"real n={n}", ours, np.fft.fft(x), 1e-5 * np.log2(n))


def fft2d(path):
    r = Reader(path)
    while r.more():
        w, h, kind = r.u32(), r.u32(), r.u32()
        x = r.array("<c8", w * h).reshape(h, w)
        ours = r.array("<c8", w * h).reshape(h, w)
        if kind == 0:
            reference = np.fft.fft2(x.real) / (w * h)
        elif kind in (1, 3):
            reference = np.fft.fft2(x) / (w * h)
        else:
            reference = np.fft.ifft2(x) * (w * h)
        check_close(f"fft2d {w}x{h} kind={kind}", ours, reference, 1e-5 * max(np.log2(w * h), 1))


def median(path):
    r = Reader(path)
    while r.more():
        w, h = r.u32(), r.u32()
        image = r.array("<f4", w * h).reshape(h, w)
        ours = r.array("<f4", w * h).reshape(h, w)
        reference = ndimage.generic_filter(
            image, lambda v: np.median(v[~np.isnan(v)]), size=3, mode="constant", cval=np.nan)
        bad = np.argwhere(np.abs(ours - reference) > 1e-6 * np.maximum(np.abs(reference), 1))
        if len(bad):
            y, x = bad[0]
            fail(f"median {w}x{h} at ({x}, {y}): {ours[y, x]} instead of {reference[y, x]}")


def gaussian_kernel(w, h, sigma):
    dx = np.arange(w) - (w - 1) / 2
    dy = np.arange(h) - (h - 1) / 2
    kernel = np.exp(-(dx[None, :] ** 2 + dy[:, None] ** 2) / (2 * sigma * sigma))
    return kernel / kernel.sum()


def gaussian(path):
    r = Reader(path)
    while r.more():
        w, h, sigma = r.u32(), r.u32(), r.f32()
        ours = r.array("<f4", w * h).reshape(h, w)
        check_close(f"gaussian {w}x{h} sigma={sigma}", ours, gaussian_kernel(w, h, sigma), 1e-6)


def blur(path):
    r = Reader(path)
    while r.more():
        w, h, kw, kh, sigma = r.u32(), r.u32(), r.u32(), r.u32(), r.f32()
        image = r.array("<f4", w * h).reshape(h, w)
        ours = r.array("<f4", w * h).reshape(h, w)
        kernel = gaussian_kernel(kw, kh, sigma)
        padded = np.pad(image, ((kh // 2, kh - 1 - kh // 2), (kw // 2, kw - 1 - kw // 2)), "edge")
        reference = np.zeros_like(image)
        for row in range(kh):
            for column in range(kw):
                reference += kernel[row, column] * padded[row:row + h, column:column + w]
        check_close(f"blur {w}x{h} kernel {kw}x{kh}", ours, reference, 1e-6)


def convolve(path):
    r = Reader(path)
    while r.more():
        sw, sh, kw, kh = r.u32(), r.u32(), r.u32(), r.u32()
        source = r.array("<f4", sw * sh).reshape(sh, sw)
        kernel = r.array("<f4", kw * kh).reshape(kh, kw)
        ours = r.array("<f4", sw * sh).reshape(sh, sw)
        full = signal.convolve2d(source, kernel, mode="full")
        reference = np.abs(full[kh // 2:kh // 2 + sh, kw // 2:kw // 2 + sw])
        check_close(f"convolve {sw}x{sh} kernel {kw}x{kh}", ours, reference, 1e-5)


MODES = {"fft1d": fft1d, "real": real, "fft2d": fft2d, "median": median, "gaussian": gaussian,
         "blur": blur, "convolve": convolve}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in MODES:
        fail(__doc__)
    MODES[sys.argv[1]](sys.argv[2])
