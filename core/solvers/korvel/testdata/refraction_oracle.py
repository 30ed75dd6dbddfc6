"""A smooth glass ball of index 1.5 and radius 1 at the origin under a dome whose radiance is the
zenith's times the elevation of a direction over 90 degrees (both hemispheres alike).

Usage: refraction_oracle.py file. The file holds u32 ball pixels, u32 dome pixels, u32 grid, then
per pixel (ball pixels first) its f64 luminance and grid x grid rays of f64 origin and direction.
A ray that meets the ball is followed through every Fresnel split of its path: the reflection at
the entry, and after the entry each internal reflection (unpolarised Fresnel of the dielectric
interface), 64 of them. The dome pixels give the zenith's luminance; every
ball pixel's luminance over the value its rays bring must be 1: the mean of these ratios within
four standard errors and 1 % for the grid of rays. Exits non-zero otherwise.
"""
import struct
import sys

import numpy as np

IOR = 1.5


def dot(a, b):
    return np.einsum("ij,ij->i", a, b)


def fresnel(cos_i, eta):
    """Unpolarised reflectance of the dielectric interface from index n1 into n2 = n1 eta."""
    s = 1 - (1 - cos_i * cos_i) / (eta * eta)
    cos_t = np.sqrt(np.maximum(s, 0))
    rs = (cos_i - eta * cos_t) / (cos_i + eta * cos_t)
    rp = (cos_t - eta * cos_i) / (cos_t + eta * cos_i)
    return np.where(s < 0, 1.0, np.minimum(0.5 * (rs * rs + rp * rp), 1.0))


def dome(d):
    elevation = np.pi / 2 - np.arccos(np.minimum(np.abs(d[:, 2]), 1.0))
    return np.clip(elevation / (np.pi / 2), 0.0, 1.0)


def refract(d, n, eta):
    """d crossing the interface of normal n (against d) with index ratio eta = n1 / n2."""
    c = -dot(d, n)[:, None]
    k = np.maximum(1 - eta * eta * (1 - c * c), 0)
    return eta * d + (eta * c - np.sqrt(k)) * n


def reflect(d, n):
    return d - 2 * dot(d, n)[:, None] * n


def ray_values(o, d):
    """The dome's value along every path of each ray o + t d through the unit sphere."""
    b = dot(o, d)
    disc = b * b - (dot(o, o) - 1)
    total = dome(d)
    hit = disc > 0
    o, d, b, disc = o[hit], d[hit], b[hit], disc[hit]
    p = o + (-b - np.sqrt(disc))[:, None] * d
    n = p
    f = fresnel(-dot(d, n), IOR)
    value = f * dome(reflect(d, n))
    inside = refract(d, n, 1 / IOR)
    weight = 1 - f
    for _ in range(64):
        # The far crossing from a point on the sphere: p + t inside with t = -2 p . inside.
        p = p - 2 * dot(p, inside)[:, None] * inside
        n = p / np.linalg.norm(p, axis=1)[:, None]
        f = fresnel(dot(inside, n), 1 / IOR)
        value += weight * (1 - f) * dome(refract(inside, -n, IOR))
        weight = weight * f
        inside = reflect(inside, n)
    total[hit] = value
    return total


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    ball, domes, grid = struct.unpack_from("<III", data, 0)
    rays = grid * grid
    per_pixel = 1 + 6 * rays
    values = np.frombuffer(data, dtype="<f8", offset=12).reshape(ball + domes, per_pixel)

    rays_of = values[:, 1:].reshape(-1, 6)
    directions = rays_of[:, 3:] / np.linalg.norm(rays_of[:, 3:], axis=1)[:, None]
    expected = ray_values(rays_of[:, :3], directions).reshape(ball + domes, rays).mean(axis=1)
    luminance = values[:, 0]

    zenith = luminance[ball:] / expected[ball:]
    print("zenith", zenith.mean(), "spread", zenith.std())
    if zenith.std() > 1e-3 * zenith.mean():
        print("the dome's pixels disagree on its zenith")
        return 1
    ratios = luminance[:ball] / (zenith.mean() * expected[:ball])
    mean, error = ratios.mean(), ratios.std() / np.sqrt(len(ratios))
    print("ball pixels", ball, "ratio", mean, "standard error", error)
    return 0 if abs(mean - 1) <= 4 * error + 0.01 else 1


if __name__ == "__main__":
    sys.exit(main())
