#!/usr/bin/env python3
"""Writes the SDK's icon set: one SVG 1.1 document per icon beside this script.

Each icon is a few plain shapes in neutral greys, with one accent colour where it tells the
icon apart. Run it again after changing a drawing; the .svg files are what the build embeds.
"""
import math
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# Greys from dark to light, the outline stroke, and the accents.
DARK, MID, LIGHT, PALE, WHITE = "#5A5A5A", "#8C8C8C", "#B4B4B4", "#DADADA", "#FFFFFF"
STROKE = 16
BLUE, GREEN, RED, YELLOW = "#2F7FD8", "#2FA84F", "#D94040", "#F2C230"
ORANGE, PURPLE, TEAL, GOLD = "#E8892B", "#8A5CC7", "#2AA3A3", "#D4A937"

HEADER = (
    "\ufeff<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
)


def num(value):
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def attrs(**items):
    parts = []
    for key, value in items.items():
        if value is None:
            continue
        key = key.rstrip("_").replace("_", "-")
        parts.append(f'{key}="{num(value) if isinstance(value, float) else value}"')
    return " ".join(parts)


def paint(fill, stroke, width):
    return dict(fill=fill or "none", stroke=stroke, stroke_width=width if stroke else None)


def shape(tag, geometry, fill, stroke, width, extra):
    return f"<{tag} {attrs(**geometry, **paint(fill, stroke, width), **extra)}/>"


def circle(cx, cy, r, fill=None, stroke=None, width=STROKE, **extra):
    return shape("circle", dict(cx=cx, cy=cy, r=r), fill, stroke, width, extra)


def ellipse(cx, cy, rx, ry, fill=None, stroke=None, width=STROKE, **extra):
    return shape("ellipse", dict(cx=cx, cy=cy, rx=rx, ry=ry), fill, stroke, width, extra)


def rect(x, y, w, h, fill=None, stroke=None, width=STROKE, rx=None, **extra):
    return shape("rect", dict(x=x, y=y, width=w, height=h, rx=rx), fill, stroke, width, extra)


def path(d, fill=None, stroke=None, width=STROKE, **extra):
    if stroke and not fill:
        extra.setdefault("stroke_linecap", "round")
        extra.setdefault("stroke_linejoin", "round")
    return shape("path", dict(d=d), fill, stroke, width, extra)


def line(x1, y1, x2, y2, stroke=MID, width=STROKE, **extra):
    return path(f"M{num(x1)} {num(y1)}L{num(x2)} {num(y2)}", stroke=stroke, width=width, **extra)


def polygon(points, fill=None, stroke=None, width=STROKE, **extra):
    text = " ".join(f"{num(x)},{num(y)}" for x, y in points)
    return shape("polygon", dict(points=text), fill, stroke, width, extra)


def group(transform, *children):
    return f'<g transform="{transform}">' + "".join(children) + "</g>"


def document(body, size=288):
    shapes = "\n".join(f"  {item}" for item in body)
    return (
        HEADER + f'<svg version="1.1" xmlns="http://www.w3.org/2000/svg" width="{size}" '
        f'height="{size}" viewBox="0 0 {size} {size}">\n{shapes}\n</svg>\n'
    )


# ---- Shared pieces -------------------------------------------------------------------------

def regular(cx, cy, r, count, start=-90.0):
    return [(cx + r * math.cos(math.radians(start + i * 360 / count)),
             cy + r * math.sin(math.radians(start + i * 360 / count))) for i in range(count)]


def rays(cx, cy, inner, outer, count, colour=YELLOW, width=STROKE):
    out = []
    for i in range(count):
        a = math.radians(i * 360 / count)
        out.append(line(cx + inner * math.cos(a), cy + inner * math.sin(a),
                        cx + outer * math.cos(a), cy + outer * math.sin(a), colour, width))
    return out


def ball(colour, highlight=WHITE, cx=144, cy=144, r=96):
    """A material sample: a sphere with a soft shadow side and a highlight."""
    return [circle(cx, cy, r, colour),
            path(f"M{cx - r} {cy}a{r} {r} 0 0 0 {2 * r} 0a{r} {r * 0.55} 0 0 1 {-2 * r} 0Z",
                 "#000000", fill_opacity="0.18"),
            ellipse(cx - r * 0.35, cy - r * 0.4, r * 0.28, r * 0.18, highlight,
                    fill_opacity="0.8", transform=f"rotate(-35 {num(cx - r * 0.35)} "
                                                   f"{num(cy - r * 0.4)})")]


def small_ball(colour, cx, cy, r=44):
    return ball(colour, cx=cx, cy=cy, r=r)


def slab(y, colour, height=40, x=48, w=192):
    """One layer of a layered material, seen from the side."""
    return rect(x, y, w, height, colour, DARK, 8, rx=8)


def question(cx=144, cy=144, scale=1.0, colour=MID):
    s = scale
    return [path(f"M{num(cx - 40 * s)} {num(cy - 32 * s)}a{num(40 * s)} {num(40 * s)} 0 1 1 "
                 f"{num(56 * s)} {num(36.7 * s)}c{num(-4 * s)} {num(1.8 * s)} {num(-4 * s)} "
                 f"{num(5 * s)} {num(-4 * s)} {num(11.3 * s)}v{num(12 * s)}h{num(-24 * s)}"
                 f"v{num(-12 * s)}c0 {num(-16 * s)} {num(4 * s)} {num(-24 * s)} {num(16 * s)} "
                 f"{num(-30 * s)}a{num(16 * s)} {num(16 * s)} 0 1 0 {num(-20 * s)} {num(-18 * s)}Z",
                 colour),
            circle(cx, cy + 56 * s, 14 * s, colour)]


def eye(open_):
    shapes = [path("M32 144C72 80 216 80 256 144C216 208 72 208 32 144Z", WHITE, MID),
              circle(144, 144, 40, DARK if open_ else LIGHT)]
    if not open_:
        shapes.append(line(56, 232, 232, 56, RED))
    return shapes


def node_box(x=72, y=64, w=144, h=160, colour=LIGHT):
    shapes = [rect(x, y, w, h, colour, MID, 12, rx=24)]
    for py in (y + 40, y + h / 2, y + h - 40):
        shapes.append(circle(x, py, 14, DARK))
    shapes.append(circle(x + w, y + h / 2, 14, DARK))
    return shapes


def arrow_up(colour=MID, size=224):
    c = size / 2
    return [path(f"M{c} 32L{c + 72} 112H{c + 28}V192H{c - 28}V112H{c - 72}Z", colour)]


def close_button(disc, cross, ring=None):
    shapes = [circle(128, 128, 104, disc, ring, 12 if ring else STROKE)]
    shapes += [line(84, 84, 172, 172, cross, 24), line(172, 84, 84, 172, cross, 24)]
    return shapes


def dot(colour):
    return [circle(112, 112, 80, colour), circle(88, 84, 22, WHITE, fill_opacity="0.45")]


def gear(cx, cy, r, teeth, colour=MID):
    points = []
    for i in range(teeth * 2):
        radius = r if i % 2 == 0 else r * 0.78
        for offset in (-0.25, 0.25):
            a = math.radians((i + offset) * 180 / teeth)
            points.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    return [polygon(points, colour), circle(cx, cy, r * 0.32, WHITE)]


def frame_with_hills(x=40, y=56, w=208, h=176):
    return [rect(x, y, w, h, WHITE, MID, 12, rx=12),
            polygon([(x + 16, y + h - 16), (x + 80, y + h - 96), (x + 128, y + h - 48),
                     (x + 160, y + h - 80), (x + w - 16, y + h - 16)], GREEN),
            circle(x + w - 56, y + 48, 20, YELLOW)]


def dome(fill=PALE):
    return [path("M32 208A112 112 0 0 1 256 208Z", fill, MID, 12),
            line(24, 208, 264, 208, DARK, 12)]


def checker_cells(x, y, size, cells, dark=DARK, light=PALE):
    step = size / cells
    shapes = [rect(x, y, size, size, light)]
    for row in range(cells):
        for col in range(cells):
            if (row + col) % 2:
                shapes.append(rect(x + col * step, y + row * step, step, step, dark))
    return shapes


def wave(y, colour=BLUE, amplitude=20, width=STROKE):
    return path(f"M32 {y}q28 {-amplitude} 56 0t56 0t56 0t56 0", stroke=colour, width=width)


def bars(values, colours, x=48, base=232, w=40, gap=24):
    return [rect(x + i * (w + gap), base - v, w, v, c, rx=6) for i, (v, c) in
            enumerate(zip(values, colours))]


def badge(shapes, cx=216, cy=216, r=48, fill=WHITE):
    """A small round mark in the lower right corner, carrying its own shapes."""
    return [circle(cx, cy, r, fill, MID, 8)] + shapes


def sparkle(cx, cy, r, colour=YELLOW):
    return path(f"M{cx} {cy - r}Q{cx} {cy} {cx + r} {cy}Q{cx} {cy} {cx} {cy + r}"
                f"Q{cx} {cy} {cx - r} {cy}Q{cx} {cy} {cx} {cy - r}Z", colour)


def link(cx, cy, colour=DARK):
    return [group(f"rotate(-45 {cx} {cy})",
                  rect(cx - 60, cy - 20, 64, 40, None, colour, 12, rx=20),
                  rect(cx - 4, cy - 20, 64, 40, None, colour, 12, rx=20))]


def cube_shape(cx=144, cy=152, s=88, top=PALE, left=LIGHT, right=MID):
    h = s * 0.5
    faces = ((top, [(cx, cy - s), (cx + s, cy - h), (cx, cy), (cx - s, cy - h)]),
             (left, [(cx - s, cy - h), (cx, cy), (cx, cy + s), (cx - s, cy + s - h)]),
             (right, [(cx + s, cy - h), (cx, cy), (cx, cy + s), (cx + s, cy + s - h)]))
    return [polygon(corners, colour, DARK, 8) for colour, corners in faces]


def plane_shape(fill=PALE, y=176):
    return polygon([(24, y + 56), (88, y - 24), (264, y - 24), (200, y + 56)], fill, MID, 8)


def blade(x, height, colour=GREEN):
    return path(f"M{x - 10} 240Q{x} {240 - height} {x + 18} {232 - height}"
                f"Q{x + 6} {240 - height * 0.6} {x + 10} 240Z", colour)


def grass_blades(scale=1.0):
    return [blade(x, h * scale) for x, h in ((56, 120), (96, 170), (136, 140), (176, 190),
                                              (216, 130))]


def clock(cx=144, cy=144, r=104):
    return [circle(cx, cy, r, WHITE, MID), line(cx, cy, cx, cy - r * 0.6, DARK),
            line(cx, cy, cx + r * 0.45, cy + r * 0.2, DARK), circle(cx, cy, 12, DARK)]


def bulb(colour=YELLOW):
    return [path("M144 32a80 80 0 0 1 48 144v24H96v-24A80 80 0 0 1 144 32Z", colour, MID, 12),
            rect(104, 208, 80, 20, LIGHT, rx=6), rect(112, 236, 64, 20, LIGHT, rx=6)]


def curve(d, colour=BLUE):
    return [path("M40 40V248H248", stroke=MID, width=12), path(d, stroke=colour)]


def sheet_shape(colour=PALE, dy=0):
    return path(f"M40 {120 + dy}Q96 {80 + dy} 144 {120 + dy}T248 {120 + dy}V{168 + dy}"
                f"Q192 {208 + dy} 144 {168 + dy}T40 {168 + dy}Z", colour, MID, 8)


def layered(top, bottom):
    return [slab(64, top, 48), slab(128, LIGHT, 32), slab(176, bottom, 56)]


def mark(colour, on_square):
    shapes = []
    if on_square:
        shapes.append(rect(16, 16, 256, 256, colour, rx=48))
        colour = WHITE
    shapes.append(path("M64 64L144 232L224 64", stroke=colour, width=40))
    shapes.append(circle(144, 64, 20, colour))
    return shapes


def move_arrows():
    head = 28
    shapes = [line(144, 48, 144, 240, DARK, 14), line(48, 144, 240, 144, DARK, 14)]
    for angle in (0, 90, 180, 270):
        shapes.append(group(f"rotate({angle} 144 144)",
                            polygon([(144, 24), (144 + head, 64), (144 - head, 64)], DARK)))
    return shapes


def hierarchy():
    return [rect(112, 32, 64, 48, MID, rx=8), rect(32, 200, 64, 48, LIGHT, rx=8),
            rect(112, 200, 64, 48, LIGHT, rx=8), rect(192, 200, 64, 48, LIGHT, rx=8),
            path("M144 80V140M64 200V140H224V200M144 140V200", stroke=DARK, width=12)]


# ---- The set -------------------------------------------------------------------------------

ICONS = {
    # Interface symbols.
    "arrowUp": (arrow_up(), 224),
    "arrowDown": ([group("rotate(180 112 112)", *arrow_up())], 224),
    "arrowLeft": ([group("rotate(-90 112 112)", *arrow_up())], 224),
    "arrowRight": ([group("rotate(90 112 112)", *arrow_up())], 224),
    "autoSelectOn": ([rect(40, 40, 160, 160, None, BLUE, 12, rx=8, stroke_dasharray="24 16"),
                      polygon([(136, 120), (248, 176), (192, 188), (216, 244), (192, 252),
                               (168, 196), (128, 232)], BLUE, DARK, 8)], 288),
    "autoSelectOff": ([rect(40, 40, 160, 160, None, LIGHT, 12, rx=8, stroke_dasharray="24 16"),
                       polygon([(136, 120), (248, 176), (192, 188), (216, 244), (192, 252),
                                (168, 196), (128, 232)], PALE, MID, 8)], 288),
    "closeNormal": (close_button(MID, WHITE), 256),
    "closeHovered": (close_button(RED, WHITE), 256),
    "closePressed": (close_button("#8E2424", PALE), 256),
    "closeDisabled": (close_button(None, PALE, PALE), 256),
    "blueDot": (dot(BLUE), 224),
    "greenDot": (dot(GREEN), 224),
    "redDot": (dot(RED), 224),
    "yellowDot": (dot(YELLOW), 224),
    "plusSign": ([rect(120, 40, 48, 208, MID, rx=8), rect(40, 120, 208, 48, MID, rx=8)], 288),
    "minusSign": ([rect(40, 120, 208, 48, MID, rx=8)], 288),
    "hamburgerMenu": ([rect(40, y, 208, 32, MID, rx=16) for y in (64, 128, 192)], 288),
    "copy": ([rect(40, 40, 144, 160, PALE, MID, 12, rx=12),
              rect(104, 88, 144, 160, WHITE, DARK, 12, rx=12)], 288),
    "paste": ([rect(48, 48, 192, 208, LIGHT, MID, 12, rx=16), rect(104, 32, 80, 40, DARK, rx=8),
               rect(88, 104, 112, 128, WHITE, MID, 8, rx=8)], 288),
    "remove": ([line(64, 64, 224, 224, RED, 36), line(224, 64, 64, 224, RED, 36)], 288),
    "help": ([circle(144, 144, 112, None, MID, 20)] + question(144, 132, 0.9), 288),
    "info": ([circle(144, 144, 112, None, MID, 20), circle(144, 88, 18, MID),
              rect(128, 124, 32, 100, MID, rx=6)], 288),
    "nodeHelp": (node_box(48, 48, 128, 144) + badge(question(216, 206, 0.4, BLUE)), 288),
    "visible": (eye(True), 288),
    "hidden": (eye(False), 288),
    "dir": ([path("M32 72h80l24 24h120v144H32Z", YELLOW, MID, 12),
             path("M32 120H256", stroke=MID, width=12)], 288),
    "export": ([path("M160 56H48V232H160", stroke=MID, width=20),
                path("M112 144H240M200 104L240 144L200 184", stroke=BLUE, width=20)], 288),
    "import": ([path("M128 56H240V232H128", stroke=MID, width=20),
                path("M40 144H176M136 104L176 144L136 184", stroke=GREEN, width=20)], 288),
    "settings": (gear(144, 144, 112, 8), 288),
    "panel": ([rect(32, 48, 224, 192, WHITE, MID, 12, rx=12), rect(32, 48, 224, 48, MID, rx=12),
               rect(56, 124, 176, 16, PALE, rx=8), rect(56, 164, 120, 16, PALE, rx=8)], 288),
    "misc": ([circle(x, 144, 28, MID) for x in (64, 144, 224)], 288),
    "missing": ([rect(40, 40, 208, 208, None, LIGHT, 12, rx=16, stroke_dasharray="28 20")]
                + question(144, 132, 0.8, LIGHT), 288),
    "node": (node_box(), 288),
    "inherit": ([rect(40, 40, 112, 80, MID, rx=12), rect(136, 168, 112, 80, LIGHT, rx=12),
                 path("M96 120V208H128M112 192L136 208L112 224", stroke=BLUE, width=14)], 288),
    "clone": (node_box(40, 40, 120, 136, PALE) + node_box(128, 112, 120, 136), 288),
    "cloneAll": (node_box(40, 40, 120, 136) + [rect(188, y, 56, 40, LIGHT, MID, 8, rx=8)
                                               for y in (40, 124, 208)], 288),
    "cloneOne": (node_box(40, 40, 120, 136) + [rect(188, 124, 56, 40, LIGHT, MID, 8, rx=8)], 288),
    "pass": ([rect(88, 40, 160, 120, PALE, MID, 10, rx=10),
              rect(40, 128, 160, 120, LIGHT, DARK, 10, rx=10)], 288),
    "renderPass": ([rect(96, 32, 160, 120, PALE, MID, 10, rx=10),
                    rect(64, 80, 160, 120, LIGHT, MID, 10, rx=10),
                    rect(32, 128, 160, 120, BLUE, DARK, 10, rx=10)], 288),
    "percent": ([circle(80, 80, 36, None, MID, 20), circle(208, 208, 36, None, MID, 20),
                 line(224, 48, 64, 240, MID, 20)], 288),
    "number": ([line(112, 40, 96, 248, MID), line(192, 40, 176, 248, MID),
                line(48, 104, 248, 104, MID), line(40, 184, 240, 184, MID)], 288),
    "string": ([path("M64 72h56v56l-32 72H64l24-72H64Z", MID),
                path("M168 72h56v56l-32 72h-24l24-72h-24Z", MID)], 288),
    "swapOrientation": ([path("M64 112A88 88 0 0 1 216 96", stroke=MID, width=20),
                         polygon([(240, 56), (240, 128), (184, 112)], MID),
                         path("M224 176A88 88 0 0 1 72 192", stroke=BLUE, width=20),
                         polygon([(48, 232), (48, 160), (104, 176)], BLUE)], 288),
    "tree": (hierarchy(), 288),
    "region": ([rect(40, 56, 208, 176, None, MID, 12, stroke_dasharray="32 16"),
                rect(96, 104, 96, 80, BLUE, fill_opacity="0.5")], 288),
    "renderFlags": ([line(72, 32, 72, 256, DARK, 16),
                     path("M80 48h152l-32 48l32 48H80Z", ORANGE)], 288),
    "path": ([path("M48 232C64 120 112 216 144 144S208 48 240 56", stroke=MID, width=14)]
             + [circle(x, y, 18, BLUE) for x, y in ((48, 232), (144, 144), (240, 56))], 288),
    "reference": (link(144, 144), 288),
    "location": ([path("M144 256C96 184 64 152 64 112a80 80 0 0 1 160 0c0 40-32 72-80 144Z",
                       RED, DARK, 8), circle(144, 112, 32, WHITE)], 288),
    "dateTime": ([rect(32, 48, 176, 176, WHITE, MID, 12, rx=12), rect(32, 48, 176, 40, RED, rx=12)]
                 + clock(200, 200, 64), 288),
    "timeSpan": ([path("M72 32H216M72 256H216", stroke=DARK, width=16),
                  path("M88 40C88 120 200 120 200 144S88 168 88 248H200C200 168 88 168 88 144"
                       "S200 120 200 40Z", PALE, MID, 10),
                  polygon([(112, 240), (176, 240), (144, 192)], YELLOW)], 288),
    "temperature": ([path("M120 48a24 24 0 0 1 48 0V168a48 48 0 1 1-48 0Z", WHITE, MID, 12),
                     circle(144, 208, 28, RED), rect(136, 96, 16, 112, RED)], 288),
    "maths": ([rect(56, 64, 72, 16, MID), rect(84, 36, 16, 72, MID), rect(160, 64, 72, 16, MID),
               line(68, 172, 116, 220, MID), line(116, 172, 68, 220, MID),
               rect(160, 180, 72, 16, BLUE), circle(196, 160, 8, BLUE), circle(196, 216, 8, BLUE)],
              288),
    "randomNumber": ([rect(48, 48, 192, 192, WHITE, MID, 12, rx=32)]
                     + [circle(x, y, 18, DARK) for x, y in
                        ((96, 96), (192, 96), (144, 144), (96, 192), (192, 192))], 288),
    "scalarToVector": ([rect(32, 120, 56, 48, MID, rx=8), path("M96 144H152", stroke=DARK,
                                                               width=12)]
                       + [rect(168, y, 88, 40, c, rx=8) for y, c in
                          ((64, RED), (124, GREEN), (184, BLUE))], 288),
    "vectorToScalar": ([rect(32, y, 88, 40, c, rx=8) for y, c in
                        ((64, RED), (124, GREEN), (184, BLUE))]
                       + [path("M136 144H192", stroke=DARK, width=12),
                          rect(200, 120, 56, 48, MID, rx=8)], 288),
    "vessa": (mark(MID, False), 288),
    "vessa_b": (mark(MID, True), 288),

    # Lights.
    "light": (bulb(), 288),
    "liveLights": (bulb() + [path("M224 56a48 48 0 0 1 0 72M248 32a84 84 0 0 1 0 120",
                                  stroke=GREEN, width=12)], 288),
    "pointLight": ([circle(144, 144, 44, YELLOW, MID, 8)] + rays(144, 144, 68, 120, 8), 288),
    "areaLight": ([polygon([(48, 64), (240, 64), (208, 112), (80, 112)], YELLOW, MID, 8)]
                  + [line(x, 136, x + (x - 144) * 0.3, 240, YELLOW, 12) for x in (88, 144, 200)],
                  288),
    "spotLight": ([path("M120 32h48l24 64H96Z", MID),
                   polygon([(96, 104), (192, 104), (256, 256), (32, 256)], YELLOW,
                           fill_opacity="0.6")], 288),
    "directionalLight": ([path(f"M{x} 40V200", stroke=YELLOW, width=16) for x in (72, 144, 216)]
                         + [polygon([(x - 28, 192), (x + 28, 192), (x, 248)], YELLOW)
                            for x in (72, 144, 216)], 288),
    "emitter": ([rect(64, 64, 160, 160, YELLOW, MID, 12, rx=16)]
                + rays(144, 144, 120, 136, 8, YELLOW, 12), 288),
    "emitterProjector": ([rect(24, 104, 88, 80, MID, rx=12),
                          polygon([(112, 120), (264, 48), (264, 240), (112, 168)], YELLOW,
                                  fill_opacity="0.6")] + frame_with_hills(184, 112, 64, 64)[:1],
                         288),
    "sun": ([circle(144, 144, 56, YELLOW)] + rays(144, 144, 80, 124, 12, YELLOW, 14), 288),
    "skyDome": (dome("#A9D2F5") + [circle(184, 120, 20, YELLOW)], 288),
    "environment": ([circle(144, 144, 112, "#A9D2F5", MID, 12),
                     path("M32 144A112 112 0 0 0 256 144Z", GREEN),
                     ellipse(144, 144, 112, 24, None, MID, 8)], 288),
    "imageDome": (dome("#A9D2F5") + [polygon([(56, 208), (112, 136), (160, 184), (192, 152),
                                               (240, 208)], GREEN)], 288),
    "disableDome": (dome(PALE) + [line(48, 248, 240, 56, RED, 20)], 288),
    "filterCaustics": ([path("M32 64H256L168 152V232L120 256V152Z", PALE, MID, 12)]
                       + [sparkle(x, y, 20) for x, y in ((216, 200), (248, 240))], 288),

    # Cameras and the film.
    "camera": ([rect(24, 88, 184, 136, DARK, rx=16), polygon([(208, 128), (264, 96), (264, 216),
                                                               (208, 184)], MID),
                circle(80, 64, 32, LIGHT), circle(160, 64, 32, LIGHT)], 288),
    "lens": ([ellipse(144, 144, 56, 120, "#A9D2F5", MID, 12),
              path("M24 144H88M200 144H264", stroke=DARK, width=12)], 288),
    "lensFilter": ([circle(144, 144, 104, None, DARK, 24),
                    circle(144, 144, 80, ORANGE, fill_opacity="0.5")], 288),
    "sensor": ([rect(72, 72, 144, 144, DARK, rx=12), rect(104, 104, 80, 80, "#4F7FB0")]
               + [line(x, 40, x, 72, MID, 12) for x in (104, 144, 184)]
               + [line(x, 216, x, 248, MID, 12) for x in (104, 144, 184)], 288),
    "tonemapping": (curve("M40 248C120 248 120 56 248 48"), 288),
    "postEffect": ([rect(32, 56, 224, 176, PALE, MID, 12, rx=12)]
                   + [sparkle(x, y, r) for x, y, r in ((112, 128, 48), (192, 176, 32),
                                                       (192, 96, 20))], 288),
    "clipPlane": ([circle(144, 144, 96, LIGHT, MID, 8),
                   polygon([(40, 200), (120, 88), (248, 88), (168, 200)], BLUE, DARK, 8,
                           fill_opacity="0.5")], 288),

    # Geometry.
    "geometry": (cube_shape(112, 152, 72) + [circle(208, 200, 48, LIGHT, DARK, 8)], 288),
    "cube": (cube_shape(), 288),
    "cylinder": ([path("M64 72V216A80 28 0 0 0 224 216V72Z", LIGHT, DARK, 8),
                  ellipse(144, 72, 80, 28, PALE, DARK, 8)], 288),
    "disk": ([ellipse(144, 152, 112, 56, LIGHT, DARK, 8), ellipse(144, 152, 24, 12, DARK)], 288),
    "plane": ([plane_shape()], 288),
    "sphere": ([circle(144, 144, 104, LIGHT, DARK, 8), ellipse(144, 144, 104, 32, None, MID, 6),
                ellipse(144, 144, 32, 104, None, MID, 6)], 288),
    "polygon": ([polygon(regular(144, 144, 112, 6), LIGHT, DARK, 10)], 288),
    "mesh": ([polygon([(32, 240), (144, 40), (256, 240)], LIGHT, DARK, 10),
              polygon([(88, 140), (200, 140), (144, 240)], None, DARK, 10)], 288),
    "subdivision": ([rect(40, 40, 208, 208, LIGHT, DARK, 10),
                     path("M144 40V248M40 144H248M92 40V248M196 40V248M40 92H248M40 196H248",
                          stroke=MID, width=4)], 288),
    "bevel": ([polygon([(88, 40), (200, 40), (248, 88), (248, 200), (200, 248), (88, 248),
                        (40, 200), (40, 88)], LIGHT, DARK, 10)], 288),
    "instancer": ([rect(x, y, 48, 48, LIGHT, DARK, 6, rx=6) for x in (40, 120, 200)
                   for y in (40, 120, 200)], 288),
    "scatter": ([circle(x, y, r, c) for x, y, r, c in
                 ((64, 72, 20, MID), (168, 56, 14, LIGHT), (224, 120, 24, MID), (112, 144, 16,
                                                                                 LIGHT),
                  (56, 216, 18, MID), (176, 200, 28, LIGHT), (240, 232, 12, MID))], 288),
    "grass": (grass_blades(), 288),
    "grassPlane": ([plane_shape(PALE, 200)] + grass_blades(0.6), 288),
    "groundPlane": ([plane_shape("#C9B28F", 192)] + [line(40, 264, 248, 264, DARK, 12)], 288),
    "water": ([wave(y) for y in (96, 152, 208)], 288),
    "xform": (move_arrows(), 288),

    # Textures and patterns.
    "texture": (frame_with_hills(), 288),
    "fileTexture": ([path("M56 24H176L232 80V264H56Z", WHITE, MID, 12),
                     path("M176 24V80H232", stroke=MID, width=12)]
                    + frame_with_hills(80, 112, 128, 120)[1:2], 288),
    "texform": (checker_cells(40, 40, 160, 4) + [path("M216 104V216H104", stroke=BLUE, width=14),
                                                 polygon([(216, 64), (248, 112), (184, 112)],
                                                         BLUE)], 288),
    "checker": (checker_cells(40, 40, 208, 4), 288),
    "noise": ([rect(40, 40, 208, 208, PALE)]
              + [rect(40 + (i * 37) % 192, 40 + (i * 61) % 192, 16, 16,
                      (DARK, MID, LIGHT)[i % 3]) for i in range(40)], 288),
    "voronoi": ([rect(40, 40, 208, 208, PALE, DARK, 8),
                 path("M40 120L112 104L144 40M112 104L136 176L40 200M136 176L216 160L248 96"
                      "M216 160L232 248M144 40L184 104L248 96M184 104L216 160", stroke=DARK,
                      width=8)], 288),
    "grid": ([rect(40, 40, 208, 208, None, MID, 10),
              path("M92 40V248M144 40V248M196 40V248M40 92H248M40 144H248M40 196H248",
                   stroke=MID, width=6)], 288),
    "triplanar": (cube_shape(144, 152, 96, RED, GREEN, BLUE), 288),
    "normalMap": ([rect(40, 40, 208, 208, "#8080FF", rx=12),
                   circle(112, 112, 40, "#B0A0FF"), circle(184, 184, 40, "#5070E0")], 288),
    "bumpMap": ([path("M32 200Q64 120 96 200T160 200T224 200L256 200V248H32Z", LIGHT, DARK, 8)],
                288),
    "thicknessMap": ([rect(40, 40 + i * 52, 208, 52, shade) for i, shade in
                      enumerate(("#3A3A3A", "#6A6A6A", "#9A9A9A", "#CACACA"))]
                     + [rect(40, 40, 208, 208, None, DARK, 8)], 288),
    "scratches": ([rect(40, 40, 208, 208, LIGHT, rx=12)]
                  + [line(x1, y1, x2, y2, WHITE, 6) for x1, y1, x2, y2 in
                     ((64, 96, 200, 72), (80, 160, 232, 120), (56, 216, 168, 184))], 288),
    "flakes": ([rect(40, 40, 208, 208, DARK, rx=12)]
               + [polygon(regular(x, y, 14, 4), c) for x, y, c in
                  ((80, 80, GOLD), (160, 72, WHITE), (216, 120, GOLD), (104, 152, WHITE),
                   (184, 200, GOLD), (72, 216, WHITE), (144, 120, LIGHT))], 288),

    # Colour and spectra.
    "color": ([rect(48, 48, 192, 192, ORANGE, DARK, 8, rx=24)], 288),
    "colorBlend": ([circle(112, 144, 80, RED, fill_opacity="0.8"),
                    circle(176, 144, 80, BLUE, fill_opacity="0.8")], 288),
    "colorRamp": ([rect(32 + i * 28, 96, 28, 96, c) for i, c in
                   enumerate((DARK, "#7A4A8A", PURPLE, BLUE, TEAL, GREEN, YELLOW, ORANGE))]
                  + [rect(32, 96, 224, 96, None, DARK, 8)], 288),
    "randomColor": ([rect(x, y, 96, 96, c, rx=12) for x, y, c in
                     ((40, 40, RED), (152, 40, GREEN), (40, 152, BLUE), (152, 152, YELLOW))], 288),
    "rgbXform": ([circle(144, 104, 64, RED, fill_opacity="0.7"),
                  circle(104, 176, 64, GREEN, fill_opacity="0.7"),
                  circle(184, 176, 64, BLUE, fill_opacity="0.7")], 288),
    "rampInOut": (curve("M40 248C160 248 128 48 248 48"), 288),
    "spd": (curve("M40 200C80 40 120 160 160 112S224 80 248 160", PURPLE), 288),
    "spectrum": ([rect(32 + i * 32, 64, 32, 160, c) for i, c in
                  enumerate((PURPLE, BLUE, TEAL, GREEN, YELLOW, ORANGE, RED))], 288),
    "complexIor": (curve("M40 200Q144 24 248 200", BLUE)
                   + [path("M40 232Q144 88 248 232", stroke=ORANGE, width=12)], 288),

    # Materials.
    "material": (ball(LIGHT), 288),
    "materials": (small_ball(LIGHT, 96, 104) + small_ball(BLUE, 192, 104)
                  + small_ball(ORANGE, 144, 196), 288),
    "blendMaterial": (small_ball(RED, 104, 144, 72)
                      + [circle(184, 144, 72, BLUE, fill_opacity="0.75")], 288),
    "stackMaterial": ([slab(y, c) for y, c in ((56, BLUE), (112, LIGHT), (168, ORANGE))], 288),
    "quickMaterial": (ball(LIGHT) + [polygon([(176, 24), (120, 136), (160, 136), (136, 248),
                                              (216, 112), (168, 112), (200, 24)], YELLOW, DARK,
                                             6)], 288),
    "refMaterial": (ball(LIGHT, cx=128, cy=128, r=88) + badge(link(216, 216, BLUE)[0:1]), 288),
    "nullMaterial": ([circle(144, 144, 96, None, LIGHT, 12, stroke_dasharray="20 14"),
                      line(80, 208, 208, 80, LIGHT, 12)], 288),
    "volumetricMaterial": ([path("M72 208a48 48 0 0 1 8-92a64 64 0 0 1 120-16a52 52 0 0 1 16 108Z",
                                 PALE, MID, 10)]
                           + [circle(x, y, 8, MID) for x, y in ((112, 160), (160, 176),
                                                                (192, 144))], 288),
    "principled": (ball(TEAL), 288),
    "uber": (ball(PURPLE), 288),
    "lambert": (ball(LIGHT, highlight=LIGHT), 288),
    "orenNayar": (ball("#B08D6E", highlight="#B08D6E"), 288),
    "conductor": (ball("#9AA4AE"), 288),
    "dielectric": (ball("#CFE8F5") + [circle(144, 144, 96, None, BLUE, 6)], 288),
    "metal": (ball("#7C8792"), 288),
    "gold": (ball(GOLD), 288),
    "glass": ([circle(144, 144, 96, "#CFE8F5", fill_opacity="0.6"),
               circle(144, 144, 96, None, "#6FA7C9", 8),
               path("M88 112a64 64 0 0 1 48-40", stroke=WHITE, width=14)], 288),
    "plastic": (ball(RED), 288),
    "ceramic": (ball("#F3EFE6") + [circle(144, 144, 96, None, LIGHT, 6)], 288),
    "carPaint": (ball("#B3202A") + [circle(x, y, 6, WHITE) for x, y in
                                    ((120, 176), (168, 200), (192, 152), (104, 208))], 288),
    "polypropylene": (ball("#E9E4C9") + [ellipse(144, 144, 96, 40, None, LIGHT, 6)], 288),
    "urethane": (ball("#C46B2E") + [circle(144, 144, 100, None, "#F0D9A8", 8)], 288),
    "pbr": (checker_cells(40, 40, 96, 2, DARK, LIGHT) + checker_cells(152, 40, 96, 2, BLUE,
                                                                      "#8080FF")
            + checker_cells(40, 152, 96, 2, MID, PALE) + checker_cells(152, 152, 96, 2, ORANGE,
                                                                       YELLOW), 288),
    "layer": ([slab(120, BLUE, 48)], 288),
    "layers": ([slab(y, c, 40) for y, c in ((48, BLUE), (104, TEAL), (160, LIGHT),
                                             (216, MID))], 288),
    "layeredConductor": (layered("#CFE8F5", "#9AA4AE"), 288),
    "layeredDielectric": (layered("#CFE8F5", "#E8F4FA"), 288),
    "complexLayer": (layered(PURPLE, TEAL), 288),
    "complexMaterial": (small_ball(PURPLE, 104, 112, 64) + small_ball(TEAL, 184, 184, 64), 288),
    "complexSheet": ([sheet_shape(PURPLE, -32), sheet_shape(TEAL, 48)], 288),
    "sheet": ([sheet_shape()], 288),
    "thinFilm": ([slab(136, "#CFE8F5", 72), path("M48 128Q144 96 240 128", stroke=PURPLE, width=10),
                  path("M48 112Q144 80 240 112", stroke=TEAL, width=10)], 288),
    "subsurface": ([rect(32, 112, 224, 144, "#F0C8B0", DARK, 8, rx=8),
                    path("M96 40V136Q112 200 176 152L200 96", stroke=RED, width=12)], 288),
    "scattering": ([circle(144, 144, 104, PALE, MID, 8)]
                   + [path("M32 144H112L144 96L176 176L232 112", stroke=BLUE, width=8)]
                   + [circle(x, y, 10, BLUE) for x, y in ((112, 144), (144, 96), (176, 176))],
                   288),
}


def main():
    for stale in HERE.glob("*.svg"):
        if stale.stem not in ICONS:
            stale.unlink()
    for name, (body, size) in ICONS.items():
        (HERE / f"{name}.svg").write_text(document(body, size), encoding="utf-8", newline="\n")
    print(f"{len(ICONS)} icons")


if __name__ == "__main__":
    main()
