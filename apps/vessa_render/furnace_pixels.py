"""The furnace scene's numbers (scenes/README.md) and where its sphere lies in a square render:
a Lambert sphere of albedo RHO under a uniform dome of radiance RADIANCE reads RHO * RADIANCE on
the sphere and RADIANCE around it. Shared by the checks that hold renders of the furnace, and of
its mesh twin, to that closed form."""
import numpy

RHO, RADIANCE = 0.5, 1.0
EYE, CENTRE, RADIUS = numpy.array([0, 1, 3.5]), numpy.array([0, 1, 0]), 0.6
TAN_HALF_FOV = 12 / 34.8507
REC709_LUMINANCE = numpy.array([0.2126, 0.7152, 0.0722])
# Pixels this close to the sphere's outline mix it with the dome through the pixel filter.
FILTER_MARGIN = 2


def camera_rays(size):
    """Unit directions through the pixel centres, size x size x 3 (the camera looks down -z)."""
    rows, columns = numpy.mgrid[0:size, 0:size]
    x = ((columns + 0.5) / size * 2 - 1) * TAN_HALF_FOV
    y = (1 - (rows + 0.5) / size * 2) * TAN_HALF_FOV
    d = numpy.stack([x, y, -numpy.ones_like(x)], axis=-1)
    return d / numpy.linalg.norm(d, axis=-1, keepdims=True)


def masks(size):
    """The pixels wholly on the sphere and wholly on the dome."""
    rows, columns = numpy.mgrid[0:size, 0:size]
    distance = numpy.hypot(columns + 0.5 - size / 2, rows + 0.5 - size / 2)
    outline = numpy.tan(numpy.arcsin(RADIUS / numpy.linalg.norm(EYE - CENTRE))) / TAN_HALF_FOV
    outline *= size / 2
    return distance < outline - FILTER_MARGIN, distance > outline + FILTER_MARGIN


def sphere_normals(rays):
    """The sphere's outward normal where each ray meets it (garbage where it misses)."""
    oc = EYE - CENTRE
    b = (rays * oc).sum(axis=-1)
    disc = numpy.maximum(b * b - (oc @ oc - RADIUS * RADIUS), 0)
    hit = EYE + rays * (-b - numpy.sqrt(disc))[..., None]
    return (hit - CENTRE) / RADIUS
