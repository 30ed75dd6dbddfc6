"""Shared by the table generators: how numbers and the generated files' frame are written."""
import struct
import sys


def double_text(value):
    """The shortest text that reads back as the same double, as a C++ double literal."""
    text = repr(float(value))
    if "e" not in text and "." not in text:
        text += ".0"
    return text


def float_text(value):
    """The shortest text that reads back as the same double, as a C++ float literal."""
    return double_text(value) + "f"


def float32_text(value):
    """The shortest text that reads back as the same single-precision value, as a float literal."""
    text = repr(float(value))
    for digits in range(1, 10):
        shorter = f"{value:.{digits}g}"
        if struct.unpack("<f", struct.pack("<f", float(shorter)))[0] == float(value):
            text = shorter
            break
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def write_source(path, comment, include, body, namespace="qm::vessa"):
    """Writes a generated C++ source: the comment lines, the include, then `body` (a list of
    lines) in `namespace`, kept out of clang-format's reach."""
    with open(path, "w", encoding="ascii") as out:
        out.writelines(f"// {line}\n" for line in comment)
        out.write(f'#include "{include}"\n\nnamespace {namespace} {{\n\n// clang-format off\n')
        out.writelines(f"{line}\n" for line in body)
        out.write(f"// clang-format on\n\n}}  // namespace {namespace}\n")


def checked_table_main(usage, build, check, read_table, write):
    """The command line of a generator that checks its table: "OUTPUT.cpp" builds, checks and
    hands the table to `write` with the output path; "--check TABLE.cpp" checks a written one."""
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        check(read_table(sys.argv[2]))
        return
    if len(sys.argv) != 2:
        sys.exit(usage)
    table = build()
    check(table)
    write(sys.argv[1], table)
