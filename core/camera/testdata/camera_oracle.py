"""Oracles of the camera tests: the C++ side writes its inputs and results, numpy recomputes them.

concentric FILE  -- the published concentric square-to-disk mapping (Shirley and Chiu).
thicklens FILE   -- rays leaving a thick lens converge at the focus distance.
navigation FILE  -- turns of the camera frame are Rodrigues rotations about their axes.
"""
import sys

import numpy as np


def concentric(path):
    raw = open(path, "rb").read()
    count = np.frombuffer(raw, "<i4", 1)[0]
    radius = np.frombuffer(raw, "<f8", 1, 4)[0]
    rows = np.frombuffer(raw, "<f8", count * 6, 12).reshape(count, 6)
    u1, u2 = rows[:, 0], rows[:, 1]
    a, b = 2 * u1 - 1, 2 * u2 - 1
    r = np.zeros(count)
    phi = np.zeros(count)
    with np.errstate(divide="ignore", invalid="ignore"):
        first = (a > -b) & (a > b)
        second = (a > -b) & ~(a > b)
        third = ~(a > -b) & (a < b)
        fourth = ~(a > -b) & ~(a < b) & (b != 0)
        r = np.select([first, second, third, fourth], [a, b, -a, -b], 0.0)
        phi = np.select([first, second, third, fourth],
                        [np.pi / 4 * (b / a), np.pi / 4 * (2 - a / b),
                         np.pi / 4 * (4 + b / a), np.pi / 4 * (6 - a / b)], 0.0)
    x, y = r * np.cos(phi) * radius, r * np.sin(phi) * radius
    if not (np.allclose(rows[:, 2], x, rtol=0, atol=1e-13) and
            np.allclose(rows[:, 3], y, rtol=0, atol=1e-13)):
        print("double concentric mapping differs", file=sys.stderr)
        return 1
    if not (np.allclose(rows[:, 4], x, rtol=0, atol=radius * 1e-6) and
            np.allclose(rows[:, 5], y, rtol=0, atol=radius * 1e-6)):
        print("float concentric mapping differs", file=sys.stderr)
        return 1
    # Uniform in area: the radius fraction squared is uniform.
    q = np.sort((x * x + y * y)[8:] / radius ** 2)
    if np.max(np.abs(q - np.arange(1, len(q) + 1) / len(q))) > 0.04:
        print("concentric samples are not uniform in area", file=sys.stderr)
        return 1
    return 0


def refract(d, n, eta):
    """Snell's law for unit rows d meeting unit normals n that face them; NaN on total reflection."""
    v = -np.sum(n * d, axis=1, keepdims=True)
    k = 1 - (1 - v * v) * eta * eta
    return n * (v * eta - np.sqrt(k)) + d * eta


def sphere(o, d, c, r, far):
    oc = o - c
    b = np.sum(d * oc, axis=1)
    disc = b * b - (np.sum(oc * oc, axis=1) - r * r)
    root = np.sqrt(disc)
    t = np.where(far, -b + root, np.where(-b - root >= 0, -b - root, -b + root))
    return o + d * t[:, None]


def thicklens(path):
    raw = open(path, "rb").read()
    n, radius, focus, aperture = np.frombuffer(raw, "<f8", 4, 0)
    f, right, up, pos, front, rear, pupil = np.frombuffer(raw, "<f8", 21, 32).reshape(7, 3)
    points, per = np.frombuffer(raw, "<i4", 2, 32 + 21 * 8)
    rows = np.frombuffer(raw, "<f8", points * per * 11, 32 + 21 * 8 + 8).reshape(-1, 11)
    film, lens, origin, direction = rows[:, 0:3], rows[:, 3:5], rows[:, 5:8], rows[:, 8:11]
    # An independent trace: film -> aperture point -> rear sphere -> front sphere.
    a = pupil + lens[:, :1] * right + lens[:, 1:] * up
    d = (a - film) / np.linalg.norm(a - film, axis=1, keepdims=True)
    x = sphere(film, d, rear, radius, False)
    normal = (x - rear) / radius
    d = refract(d, normal, 1 / n)
    d /= np.linalg.norm(d, axis=1, keepdims=True)
    y = sphere(x, d, front, radius, False)
    y = np.where((np.sum((y - x) * d, axis=1) < 1e-12)[:, None], sphere(x, d, front, radius, True), y)
    normal = (y - front) / radius
    out = refract(d, -normal, n)
    out /= np.linalg.norm(out, axis=1, keepdims=True)
    if not np.allclose(out, direction, atol=1e-6) or not np.allclose(y, origin, atol=1e-7):
        print("thick-lens trace differs:", np.max(np.abs(out - direction)),
              np.max(np.abs(y - origin)), file=sys.stderr)
        return 1
    # The spread of each film point's rays where they cross a plane in front of the lens.
    def spread(distance):
        t = np.sum((pos + f * distance - origin) * f, axis=1) / np.sum(direction * f, axis=1)
        hits = (origin + direction * t[:, None]).reshape(points, per, 3)
        return np.max(np.linalg.norm(hits - hits.mean(axis=1, keepdims=True), axis=2), axis=1)

    # A single spherical element blurs off the axis (coma, field curvature), but no point spreads
    # wider than the aperture at the focus distance; near the axis (the first half of the points)
    # the rays meet there, far tighter than at half the distance.
    at_focus, at_half = spread(focus), spread(0.5 * focus)
    near = points // 2
    if (not np.all(at_focus < aperture) or not np.all(at_focus[:near] < 0.1 * aperture) or
            not np.all(at_focus[:near] * 5 < at_half[:near])):
        print("rays do not converge at the focus distance:", at_focus, at_half, file=sys.stderr)
        return 1
    return 0


def rotate(v, axis, angle):
    axis = axis / np.linalg.norm(axis)
    return (v * np.cos(angle) + np.cross(axis, v) * np.sin(angle) +
            axis * np.dot(axis, v) * (1 - np.cos(angle)))


def navigation(path):
    """Rows of {kind (0 yaw about +y, 1 orbit about +y), angle, frame before, frame after}, each
    frame forward, right, up, position (12 float32)."""
    raw = open(path, "rb").read()
    rows = np.frombuffer(raw, "<f4").reshape(-1, 26).astype(np.float64)
    world_up = np.array([0.0, 1.0, 0.0])
    for kind, angle, *values in rows:
        before = np.array(values[:12]).reshape(4, 3)
        after = np.array(values[12:]).reshape(4, 3)
        expected = [rotate(axis, world_up, angle) for axis in before[:3]]
        expected.append(rotate(before[3], world_up, angle) if kind == 1 else before[3])
        if not np.allclose(after, np.array(expected), rtol=0, atol=2e-5):
            print("turn", kind, angle, "differs:", after, expected, file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    oracles = {"concentric": concentric, "thicklens": thicklens, "navigation": navigation}
    sys.exit(oracles[sys.argv[1]](sys.argv[2]))
