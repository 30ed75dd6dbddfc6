#!/usr/bin/python3
"""Checks that the licence notices cover every library that the given files (the shared library and
its modules) need: each needed soname maps to the notice heading of its component, and that heading
is in the notices. A needed library that no pattern knows fails the check, so a new dependency
comes with its notice.

Usage: check_notices.py NOTICES.md FILE...
"""
import re
import subprocess
import sys

# soname pattern -> the notice's heading; None for the system's own C and C++ runtime, which the
# toolchain supplies under terms that ask for no notice.
NOTICE_OF = [
    (r"libc\.so|libm\.so|libdl\.so|libpthread\.so|librt\.so|ld-linux", None),
    (r"libstdc\+\+\.so|libgcc_s\.so", None),
    # The sanitizer runtimes of a checked build, never part of a shipped library.
    (r"lib(asan|ubsan|tsan|lsan)\.so", None),
    (r"libz\.so", "zlib"),
    (r"libzip\.so", "libzip"),
    (r"libfmt\.so", "{fmt}"),
    (r"libutf8proc\.so", "utf8proc"),
    (r"libtinyxml2\.so", "TinyXML-2"),
    (r"libOpenImageIO(_Util)?\.so", "OpenImageIO"),
    (r"libOpenColorIO\.so", "OpenColorIO"),
    (r"libImath-[0-9_.]+\.so", "Imath"),
    (r"libtbb\.so", "oneTBB"),
    (r"libembree3\.so", "Embree"),
    (r"libosdCPU\.so", "OpenSubdiv"),
    (r"librsvg-2\.so", "librsvg"),
    (r"libcairo\.so", "cairo"),
    (r"lib(glib|gobject|gio|gmodule)-2\.0\.so", "GLib"),
]


def needed(path):
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True,
                             check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def heading_of(soname):
    for pattern, heading in NOTICE_OF:
        if re.match(pattern, soname):
            return True, heading
    return False, None


def main():
    notices = open(sys.argv[1], encoding="utf-8").read()
    failures = []
    for path in sys.argv[2:]:
        for soname in needed(path):
            known, heading = heading_of(soname)
            if not known:
                failures.append(f"{path} needs {soname}, which no notice covers")
            elif heading and f"\n**{heading}**\n" not in notices:
                failures.append(f"{path} needs {soname}, but the notices lack '{heading}'")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
