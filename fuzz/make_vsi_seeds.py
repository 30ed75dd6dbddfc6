#!/usr/bin/python3
"""Writes seed corpora built with struct and zlib alone: for vsi_load_fuzz, sample-image files
of a 3 x 2 image in versions 4 to 7, with and without hosts; for vsi_resume_fuzz, whole files of
that size as a pass's main and temporary file (two bytes of the main file's length, its bytes,
then the temporary file's)."""
import os
import struct
import sys
import zlib

W, H = 3, 2


def block(raw):
    body = zlib.compress(raw)
    return b'.1.' + struct.pack('<Q', len(raw)) + b'.' + struct.pack('<Q', len(body)) + b'.' + body


def floats(n, step):
    return struct.pack('<%df' % n, *[i * step for i in range(n)])


def sample_file(version, hosts, sampling_factor, flags, scene_hash=42, iterations=6):
    b = b'VSI' + struct.pack('<QQQII', version, scene_hash, iterations, 0, 0)
    b += struct.pack('<IIffI', W, H, sampling_factor, 50.0, flags)
    if version >= 5:
        b += struct.pack('<I', len(hosts))
    if version >= 6:
        b += struct.pack('<Q', 0)
    if version >= 5 and hosts:
        b += block(struct.pack('<%dQ' % len(hosts), *hosts))
    if version >= 6 and hosts:
        b += block(struct.pack('<%dQ' % len(hosts), *[10 * h for h in hosts]))
    b += block(floats((W + 1) * (H + 1) * 3, 0.5)) + block(floats((2 * W + 1) * (2 * H + 1), 0.25))
    if version >= 7:
        b += block(struct.pack('<72e', *[(i % 7) * 0.125 for i in range(72)]))
        b += block(struct.pack('<96e', *[(i % 5) - 2.0 for i in range(96)]))
    if sampling_factor:
        for y in range(H):
            b += block(struct.pack('<%dH' % W, *[1 + x + W * y for x in range(W)]))
    if version < 7 and flags & 1:
        b += block(bytes(range(72))) + block(bytes(range(100, 172)))
    return b


def resume_input(main, temp):
    return struct.pack('<H', len(main)) + main + temp


def main(corpora):
    folder = os.path.join(corpora, 'vsi_load_fuzz')
    for version in (4, 5, 6, 7):
        # Version 4 files carry no hosts.
        for hosts in ([], [9, 5]) if version >= 5 else ([],):
            name = 'v%d%s' % (version, '_hosts' if hosts else '')
            factor = {4: 1.0, 5: 0.0, 6: 2.0, 7: 1.0}[version]
            flags = 1 if version == 6 else 0
            with open(os.path.join(folder, name), 'wb') as out:
                out.write(sample_file(version, hosts, factor, flags))
    # The resume target's scene hash is 77.
    folder = os.path.join(corpora, 'vsi_resume_fuzz')
    earlier = sample_file(7, [9, 5], 1.0, 0, 77, 6)
    later = sample_file(7, [5], 0.0, 0, 77, 9)
    for name, data in {'loads_main': resume_input(earlier, b''),
                       'loads_better_temp': resume_input(earlier, later)}.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus'))
