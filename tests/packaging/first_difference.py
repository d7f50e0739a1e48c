#!/usr/bin/env python3
"""Where two builds of a package differ: each file inside it that differs, down through ar and
tar archives and gzip or xz streams, and the first differing byte offset in that file.

Usage: first_difference.py A B
Exits 0 when A and B are the same bytes, 1 after printing the difference."""

import gzip
import io
import lzma
import sys
import tarfile


def ar_members(data):
    members, offset = [], 8
    while offset + 60 <= len(data):
        header = data[offset:offset + 60]
        name = header[:16].decode().rstrip().rstrip("/")
        size = int(header[48:58].decode())
        members.append((name, header, data[offset + 60:offset + 60 + size]))
        offset += 60 + size + (size & 1)
    return members


def tar_members(data):
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        return [(info.name, info, archive.extractfile(info).read() if info.isfile() else b"")
                for info in archive.getmembers()]


def unpacked(data):
    """The archive's members, or one stream's uncompressed bytes, or None for plain bytes."""
    if data.startswith(b"!<arch>\n"):
        return "ar", ar_members(data)
    if data.startswith(b"\x1f\x8b"):
        return "stream", gzip.decompress(data)
    if data.startswith(b"\xfd7zXZ\x00"):
        return "stream", lzma.decompress(data)
    try:
        return "tar", tar_members(data)
    except tarfile.TarError:
        return None


def first_offset(a, b):
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))


def tar_header(info):
    return (f"mode {info.mode:o}, owner {info.uid}:{info.gid} ({info.uname}:{info.gname}), "
            f"time {info.mtime}, type {info.type.decode()}, link {info.linkname or '-'}")


def differences(where, a, b):
    """Lines naming each innermost file where a and b differ; none if they do not."""
    if a == b:
        return []
    kind_a, kind_b = unpacked(a), unpacked(b)
    if kind_a and kind_b and kind_a[0] == kind_b[0]:
        kind, inner_a, inner_b = kind_a[0], kind_a[1], kind_b[1]
        if kind == "stream":
            # Equal once uncompressed: the difference is in the compressed stream's header.
            return differences(where + " (uncompressed)", inner_a, inner_b) or \
                [f"{where}: the same once uncompressed; first differing byte at offset "
                 f"{first_offset(a, b)}"]
        names_a = [name for name, _, _ in inner_a]
        names_b = [name for name, _, _ in inner_b]
        if names_a != names_b:
            at = first_offset(names_a, names_b)
            got = lambda names: names[at] if at < len(names) else "(end)"
            return [f"{where}: member {at} is {got(names_a)} in one and {got(names_b)} in the other"]
        found = []
        for (name, header_a, data_a), (_, header_b, data_b) in zip(inner_a, inner_b):
            inner = differences(f"{where}: {name}", data_a, data_b)
            if not inner and kind == "tar" and tar_header(header_a) != tar_header(header_b):
                inner = [f"{where}: {name}: the same bytes, but mode, owner, time or type "
                         f"differ: {tar_header(header_a)}; and {tar_header(header_b)}"]
            found += inner
        if found:
            return found
        # Members and their contents agree: the archive's own headers hold the difference.
    return [f"{where}: first differing byte at offset {first_offset(a, b)}" +
            (f" (sizes {len(a)} and {len(b)})" if len(a) != len(b) else "")]


def main():
    first, second = sys.argv[1:3]
    with open(first, "rb") as a, open(second, "rb") as b:
        found = differences(first.rsplit("/", 1)[-1], a.read(), b.read())
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
