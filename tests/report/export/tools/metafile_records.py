#!/usr/bin/env python3
"""Walks an EMF or a placeable WMF file record by record and prints what a test checks as JSON:
the header fields, the record types in order, whether the records fill the file exactly, and
the texts with their output options.

usage: metafile_records.py FILE
"""
import json
import struct
import sys


def emf(data):
    rtype, size = struct.unpack_from("<II", data, 0)
    bounds = struct.unpack_from("<4i", data, 8)
    frame = struct.unpack_from("<4i", data, 24)
    signature, version, nbytes, nrecords, nhandles = struct.unpack_from("<IIIIH", data, 40)
    device = struct.unpack_from("<2i", data, 72)
    millimetres = struct.unpack_from("<2i", data, 80)
    records = []
    at = 0
    while at + 8 <= len(data):
        t, s = struct.unpack_from("<II", data, at)
        if s < 8 or s % 4 or at + s > len(data):
            break
        records.append(t)
        at += s
    texts = []
    options = []
    at = 0
    while at + 8 <= len(data):
        t, s = struct.unpack_from("<II", data, at)
        if s < 8 or at + s > len(data):
            break
        if t == 84:  # EXTTEXTOUTW
            count, off, opts = struct.unpack_from("<III", data, at + 44)
            texts.append(data[at + off:at + off + 2 * count].decode("utf-16-le"))
            options.append(opts)
        at += s
    return {
        "kind": "emf", "type": rtype, "headerSize": size, "bounds": bounds, "frame": frame,
        "signature": signature, "version": version, "bytes": nbytes, "fileSize": len(data),
        "records": nrecords, "handles": nhandles, "device": device, "millimetres": millimetres,
        "walked": len(records), "filled": at == len(data), "types": records, "texts": texts,
        "textOptions": options,
    }


def wmf(data):
    key, hmf, left, top, right, bottom, inch, reserved, checksum = struct.unpack_from("<IHhhhhHIH", data, 0)
    words = struct.unpack_from("<10H", data, 0)
    computed = 0
    for w in words:
        computed ^= w
    htype, hsize, version, size, objects, maxrecord, members = struct.unpack_from("<HHHIHIH", data, 22)
    records = []
    largest = 0
    texts = []
    options = []
    at = 22 + 18
    while at + 6 <= len(data):
        s, f = struct.unpack_from("<IH", data, at)
        if s < 3 or at + 2 * s > len(data):
            break
        records.append(f)
        largest = max(largest, s)
        if f == 0x0A32:  # EXTTEXTOUT
            count, opts = struct.unpack_from("<hH", data, at + 10)
            texts.append(data[at + 14:at + 14 + count].decode("cp1251"))
            options.append(opts)
        at += 2 * s
        if f == 0:
            break
    return {
        "kind": "wmf", "key": key, "box": [left, top, right, bottom], "inch": inch,
        "checksumOk": computed == checksum, "headerType": htype, "headerWords": hsize,
        "version": version, "sizeWords": size, "fileWords": (len(data) - 22) // 2,
        "objects": objects, "maxRecord": maxrecord, "largest": largest,
        "walked": len(records), "filled": at == len(data), "types": records, "texts": texts,
        "textOptions": options,
    }


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:4] == b"\xd7\xcd\xc6\x9a":
        result = wmf(data)
    else:
        result = emf(data)
    print(json.dumps(result, ensure_ascii=False))


if __name__ == "__main__":
    main()
