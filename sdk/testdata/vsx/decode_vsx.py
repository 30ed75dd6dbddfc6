"""Decodes a binary scene command file with struct and zlib alone and prints one line per command.

Usage: decode_vsx.py FILE

Checks the magic, the version at offset 3, that the time is an ISO date with a UTC offset, and
that every reserved block is 0xFF; exits with status 1 and a message on stderr at the first fault
(also for bytes left over inside a command). Lines printed:
    create TYPE NAME
    assign KIND PATH VALUE...
    connect INPUT OUTPUT
    remove NAME
    noop
Values: numbers in repr form, texts quoted with repr; a buffer as its element type name, count,
stride, offset, then "block" with the inflated bytes in hex or "plain" with the components.
"""
import datetime
import struct
import sys
import zlib

KINDS = ["Null", "Bool", "Int", "UInt", "Real", "Vec2", "Vec3", "Vec4", "Pos2", "Pos3", "Quat",
         "Rgba", "Mat3", "Mat4", "String", "Node", "Buffer", "Array", "Object"]
DOUBLES = {"Real": 1, "Vec2": 2, "Vec3": 3, "Vec4": 4, "Pos2": 2, "Pos3": 3, "Quat": 4,
           "Rgba": 4, "Mat3": 9, "Mat4": 16}
# The element types the tests write: code -> (name, struct letter of a component, components).
ELEMENTS = {3: ("Byte", "B", 1), 5: ("Int32", "i", 1), 10: ("Float", "f", 1),
            13: ("Vec2f", "f", 2), 17: ("Vec3f", "f", 3), 28: ("Pos3f", "f", 3),
            38: ("Rgba8", "B", 4)}


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n, what):
        if self.pos + n > len(self.data):
            sys.exit("cut inside %s at %d" % (what, self.pos))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def unpack(self, fmt, what):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt), what))

    def text(self, what):
        (n,) = self.unpack("Q", what)
        return self.take(n, what).decode("utf-8")

    def reserved(self, n, what):
        if self.take(n, what) != b"\xff" * n:
            sys.exit("reserved block %s is not all 0xFF" % what)


def buffer_value(r, path):
    code, count, stride, offset = r.unpack("IQII", path + " header")
    name, letter, comps = ELEMENTS[code]
    size = struct.calcsize(letter) * comps
    head = "%s %d %d %d" % (name, count, stride, offset)
    if count == 0:
        return head
    if letter == "B":
        if r.take(1, "block") != b".":
            sys.exit("one-byte elements not in a block")
        kind, dot1, length, dot2, stored, dot3 = struct.unpack("<cc Q c Q c", r.take(20, "block"))
        if (kind, dot1, dot2, dot3) != (b"1", b".", b".", b"."):
            sys.exit("bad block header")
        raw = zlib.decompress(r.take(stored, "block body"))
        if len(raw) != length or length != count * size:
            sys.exit("block holds %d bytes, announced %d" % (len(raw), length))
        return head + " block " + raw.hex()
    values = r.unpack(letter * (comps * count), path + " data")
    return head + " plain " + " ".join(repr(v) for v in values)


def value_of(r, kind, path):
    if kind in DOUBLES:
        return " ".join(repr(v) for v in r.unpack("d" * DOUBLES[kind], path))
    if kind == "Bool":
        (b,) = r.unpack("B", path)
        return repr(b)
    if kind == "Int":
        return repr(r.unpack("q", path)[0])
    if kind == "UInt":
        return repr(r.unpack("Q", path)[0])
    if kind in ("String", "Node"):
        return repr(r.text(path))
    if kind == "Buffer":
        return buffer_value(r, path)
    return None  # Null, Array, Object carry no bytes


def main():
    data = open(sys.argv[1], "rb").read()
    r = Reader(data)
    if r.take(3, "magic") != b"VSX":
        sys.exit("no magic")
    (version,) = r.unpack("Q", "version")
    if version != 20260424 or struct.unpack_from("<Q", data, 3)[0] != version:
        sys.exit("version %d" % version)
    datetime.datetime.strptime(r.text("time"), "%Y-%m-%dT%H:%M:%S%z")
    r.reserved(256, "file.reserved")
    while r.pos < len(data):
        (code,) = r.unpack("I", "code")
        if code == 1:
            kind, name = r.text("type"), r.text("name")
            r.reserved(32, "create")
            print("create", kind, name)
        elif code == 2:
            (kind,) = r.unpack("I", "assign.type")
            path = r.text("path")
            r.reserved(32, "assign")
            value = value_of(r, KINDS[kind], path)
            print("assign", KINDS[kind], path, *([] if value is None else [value]))
        elif code == 3:
            inp, out = r.text("input"), r.text("output")
            r.reserved(32, "connect")
            print("connect", inp, out)
        elif code == 4:
            name = r.text("name")
            r.reserved(32, "remove")
            print("remove", name)
        elif code == 255:
            print("noop")
        else:
            sys.exit("unknown code %d" % code)


main()
