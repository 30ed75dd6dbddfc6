"""Writes a binary scene command file with struct and zlib alone, for the reader's tests.

Usage: make_vsx.py OUT

The scene: a "holder" node "h" given a value of every kind, elements appended by index and by
"[*]", members of objects and object arrays, a reference and a connection to nodes "later" and
"side" that the file creates afterwards, a connection to an input "h" lacks, a node "doomed" created and
removed again, code 255 between commands, and reserved blocks that are not 0xFF.
"""
import struct
import sys
import zlib

KINDS = ["Null", "Bool", "Int", "UInt", "Real", "Vec2", "Vec3", "Vec4", "Pos2", "Pos3", "Quat",
         "Rgba", "Mat3", "Mat4", "String", "Node", "Buffer", "Array", "Object"]
BYTE_RGBA8, FLOAT_VEC3F = 38, 17
out = bytearray()


def text(s):
    raw = s.encode("utf-8")
    return struct.pack("<Q", len(raw)) + raw


def reserved(n):
    # The reader must not look at these bytes.
    return bytes(range(n))


def create(kind, name):
    out.extend(struct.pack("<I", 1) + text(kind) + text(name) + reserved(32))


def assign(kind, path, value=b""):
    out.extend(struct.pack("<II", 2, KINDS.index(kind)) + text(path) + reserved(32) + value)


def doubles(*values):
    return struct.pack("<%dd" % len(values), *values)


def connect(inp, outp):
    out.extend(struct.pack("<I", 3) + text(inp) + text(outp) + reserved(32))


def remove(name):
    out.extend(struct.pack("<I", 4) + text(name) + reserved(32))


def noop():
    out.extend(struct.pack("<I", 255))


def block(raw):
    body = zlib.compress(raw)
    return b".1." + struct.pack("<Q", len(raw)) + b"." + struct.pack("<Q", len(body)) + b"." + body


out.extend(b"VSX" + struct.pack("<Q", 20250101) + text("2025-01-01T08:30:00+0100") + b"\0" * 256)
create("holder", "h")
noop()
assign("Null", "h.nothing")
assign("Bool", "h.flag", struct.pack("<B", 0))
assign("Int", "h.count", struct.pack("<q", -5))
assign("UInt", "h.size", struct.pack("<Q", 1 << 40))
assign("Real", "h.gain", doubles(0.25))
assign("Vec2", "h.offset", doubles(3, 4))
assign("Vec3", "h.dir", doubles(1, 0, 0))
assign("Vec4", "h.plane", doubles(1, 2, 3, 4))
assign("Pos2", "h.spot", doubles(5, 6))
assign("Pos3", "h.at", doubles(7, 8, 9))
assign("Quat", "h.turn", doubles(0.1, 0.2, 0.3, 0.4))
assign("Rgba", "h.tint", doubles(0.5, 0.6, 0.7, 0.8))
assign("Mat3", "h.basis", doubles(*range(1, 10)))
assign("Mat4", "h.xform", doubles(*range(1, 17)))
assign("String", "h.label", text("written by python"))
assign("Node", "h.target", text("later"))
noop()
colors = bytes([255, 0, 0, 255, 0, 128, 255, 64])
assign("Buffer", "h.colors", struct.pack("<IQII", BYTE_RGBA8, 2, 4, 0) + block(colors))
assign("Buffer", "h.points", struct.pack("<IQII", FLOAT_VEC3F, 2, 12, 0) +
       struct.pack("<6f", 1.5, 2.5, 3.5, -1, -2, -3))
assign("Array", "h.weights")
assign("Real", "h.weights[2]", doubles(0.75))
assign("Object", "h.extra")
assign("Real", "h.extra.z", doubles(2.5))
assign("Node", "h.refs[*]", text("later"))
assign("Node", "h.refs[*]", text("side"))
assign("Real", "h.layers[1].depth", doubles(4))
connect("h.gain", "later.outValue")
connect("h.glow", "later.outColor")
create("holder", "doomed")
remove("doomed")
noop()
create("holder", "later")
assign("Real", "later.adhoc", doubles(1.5))
create("holder", "side")
open(sys.argv[1], "wb").write(out)
