"""Synthetic renders for the denoiser and the check of its results; each mode exits non-zero on
the first failure. Files hold little-endian records; counts are uint32, pixels float32 RGB in
rows.

scene FILE W H PEAK SEED  writes the clean image, its noisy render, the albedo and the normals
                          (W H 3 floats each, in that order). Albedo: three constant regions
                          (left and right halves of different luminance, a grey disc); normals: a
                          fold at row ceil(0.35 H), above it tilted towards the light; shading:
                          max(0, n . l) times a ramp 0.35 ... 1 across the image, times PEAK.
                          Noise as a path tracer's at 16 samples per pixel: each pixel is the
                          clean value times the mean of 16 unit exponential draws (a gamma draw of
                          mean 1 and variance 1/16), the same for its three channels.
check SCENE RESULTS       RESULTS holds records (kind, w, h, out[w h 3]): kind 0 is a denoised
                          noisy render, which must gain at least 6 dB of PSNR against the clean
                          image (peak: the clean image's largest value) and keep the step across
                          the albedo edge (mean of the two columns on each side of x = W / 2,
                          rows 0.4 H ... 0.55 H) and across the normal fold (the two rows on each
                          side, columns 0.55 W ... 0.9 W) within 10 % of the clean image's (the
                          length of the RGB difference of the means); kind 1 is the denoised clean
                          image, every channel of which must stay within 0.5 dB (20 log10 of the
                          ratio) of the clean value.
"""
import math
import struct
import sys

import numpy as np

SAMPLES = 16


def fail(message):
    print(message)
    sys.exit(1)


def make_scene(w, h, peak, seed):
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    albedo = np.zeros((h, w, 3))
    albedo[:] = (0.8, 0.3, 0.2)
    albedo[:, w // 2:] = (0.15, 0.2, 0.6)
    disc = (x - 0.3 * w) ** 2 + (y - 0.7 * h) ** 2 < (0.15 * w) ** 2
    albedo[disc] = (0.6, 0.6, 0.6)
    normal = np.zeros((h, w, 3))
    normal[:] = (0, 0, 1)
    normal[y < math.ceil(0.35 * h)] = (0.0, 0.8, 0.6)
    light = np.array([0.0, -0.5, 0.866])
    shading = np.clip(normal @ light, 0, None) * (0.35 + 0.65 * x / w)
    clean = albedo * shading[..., None] * peak
    rng = np.random.default_rng(seed)
    noisy = clean * rng.gamma(SAMPLES, 1.0 / SAMPLES, size=(h, w, 1))
    return [a.astype("<f4") for a in (clean, noisy, albedo, normal)]


def scene(path, w, h, peak, seed):
    with open(path, "wb") as f:
        for image in make_scene(int(w), int(h), float(peak), int(seed)):
            f.write(image.tobytes())


def psnr(image, clean):
    mse = np.mean((image.astype(np.float64) - clean) ** 2)
    return 10 * np.log10(np.max(clean) ** 2 / mse)


def edge_steps(image, w, h):
    rows = slice(int(0.4 * h), int(0.55 * h))
    x0 = w // 2
    albedo = image[rows, x0 - 2:x0].mean(axis=(0, 1)) - image[rows, x0:x0 + 2].mean(axis=(0, 1))
    cols = slice(int(0.55 * w), int(0.9 * w))
    y0 = math.ceil(0.35 * h)
    fold = image[y0 - 2:y0, cols].mean(axis=(0, 1)) - image[y0:y0 + 2, cols].mean(axis=(0, 1))
    return np.linalg.norm(albedo), np.linalg.norm(fold)


def check(scene_path, results_path):
    with open(results_path, "rb") as f:
        results = f.read()
    at = 0
    case = 0
    while at < len(results):
        kind, w, h = struct.unpack_from("<III", results, at)
        at += 12
        out = np.frombuffer(results, "<f4", w * h * 3, at).reshape(h, w, 3).astype(np.float64)
        at += w * h * 12
        data = np.fromfile(scene_path, "<f4")
        clean, noisy = (data[k * w * h * 3:(k + 1) * w * h * 3].reshape(h, w, 3) for k in (0, 1))
        clean = clean.astype(np.float64)
        name = f"case {case}"
        case += 1
        if kind == 1:
            worst = np.max(np.abs(20 * np.log10(out / clean)))
            print(f"{name}: clean input kept within {worst:.3g} dB")
            if not worst <= 0.5:
                fail(f"{name}: a clean pixel moved {worst:.3g} dB")
            continue
        gain = psnr(out, clean) - psnr(noisy, clean)
        steps = [o / c - 1 for o, c in zip(edge_steps(out, w, h), edge_steps(clean, w, h))]
        print(f"{name}: gain {gain:.2f} dB, albedo step {steps[0]:+.3f}, "
              f"normal step {steps[1]:+.3f}")
        if not gain >= 6:
            fail(f"{name}: PSNR gain {gain:.2f} dB below 6 dB")
        if not max(abs(s) for s in steps) <= 0.1:
            fail(f"{name}: an edge step changed by more than 10 %")


if __name__ == "__main__":
    modes = {"scene": scene, "check": check}
    modes[sys.argv[1]](*sys.argv[2:])
