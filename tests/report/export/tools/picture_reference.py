#!/usr/bin/python3
"""What Pillow makes and reads of raster pictures: the reference the program's own readers are
held to (JPEG's scaled decoding, rows averaged in squares), and the pictures the tests feed them.

  picture_reference.py make KIND WIDTH HEIGHT SEED OUT
      writes a picture of smooth light and shade with fine grain (a photograph's), KIND one of
      jpeg (4:2:0), jpeg444, jpeg-grey, jpeg-cmyk (Adobe's inverted CMYK), png, png-alpha,
      png-palette (with a transparent entry), png-grey16, png-interlaced
  picture_reference.py shrink FILE WIDTH HEIGHT OUT
      the picture read whole by Pillow, shrunk to WIDTH x HEIGHT: each pixel the average of the
      part of the picture it covers, a pixel of the picture straddling two shared by how much of it
      lies in each (with alpha, the colours weighted by it), as "WIDTH HEIGHT\\n" and then 8-bit
      RGBA rows
  picture_reference.py draft FILE EIGHTHS OUT
      a JPEG decoded by libjpeg at EIGHTHS/8 of its size (Image.draft: 8, 4, 2 or 1), the same way
  picture_reference.py batch JOBS
      each line of the file JOBS one of the commands above (its words split at tabs): one start
      of Python for a table of pictures
"""

import sys

import numpy
from PIL import Image


def photograph(width, height, seed):
    rng = numpy.random.default_rng(seed)
    y, x = numpy.mgrid[0:height, 0:width].astype(numpy.float64)
    red = 128 + 100 * numpy.sin(x / max(width, 1) * 5.0 + seed)
    green = 128 + 100 * numpy.cos(y / max(height, 1) * 4.0)
    blue = 128 + 90 * numpy.sin((x + y) / max(width + height, 1) * 7.0)
    rgb = numpy.stack([red, green, blue], axis=-1) + rng.normal(0, 12, (height, width, 3))
    return numpy.clip(rgb, 0, 255).astype(numpy.uint8)


def make(kind, width, height, seed, out):
    rgb = photograph(width, height, seed)
    image = Image.fromarray(rgb, "RGB")
    if kind == "jpeg":
        image.save(out, "JPEG", quality=90, subsampling=2)
    elif kind == "jpeg444":
        image.save(out, "JPEG", quality=90, subsampling=0)
    elif kind == "jpeg-grey":
        image.convert("L").save(out, "JPEG", quality=90)
    elif kind == "jpeg-cmyk":
        image.convert("CMYK").save(out, "JPEG", quality=90)
    elif kind == "png":
        image.save(out, "PNG")
    elif kind == "png-alpha":
        alpha = numpy.fromfunction(lambda y, x: (x * 255) // max(width - 1, 1), (height, width)).astype(numpy.uint8)
        Image.fromarray(numpy.dstack([rgb, alpha]), "RGBA").save(out, "PNG")
    elif kind == "png-palette":
        palette = image.quantize(64)
        palette.info["transparency"] = 0
        palette.save(out, "PNG", transparency=0)
    elif kind == "png-grey16":
        grey = (rgb[:, :, 1].astype(numpy.uint32) * 257).astype(numpy.uint16)
        Image.fromarray(grey, "I;16").save(out, "PNG")
    elif kind == "png-interlaced":
        image.save(out, "PNG", interlace=1)
    else:
        raise SystemExit("unknown kind " + kind)


def rgba_rows(image):
    """The picture as 8-bit RGBA, 16-bit grey scaled as the program scales it (to 8 bits,
    rounded), Adobe's inverted CMYK as Qt's reader takes it."""
    if image.mode in ("I;16", "I;16B", "I"):
        grey = numpy.asarray(image, dtype=numpy.uint32)
        grey = ((grey * 255 + 32767) // 65535).astype(numpy.uint8)
        return numpy.dstack([grey, grey, grey, numpy.full(grey.shape, 255, numpy.uint8)])
    if image.mode == "CMYK":
        cmyk = numpy.asarray(image, dtype=numpy.uint32)
        # Pillow hands Adobe's CMYK back inverted as it stands in the file: each colour times the
        # black, as Qt's reader draws it.
        k = cmyk[:, :, 3]
        rgb = numpy.stack([(255 - cmyk[:, :, i]) * (255 - k) // 255 for i in range(3)], axis=-1)
        return numpy.dstack([rgb.astype(numpy.uint8), numpy.full(k.shape, 255, numpy.uint8)])
    return numpy.asarray(image.convert("RGBA"))


def write(rows, out):
    with open(out, "wb") as f:
        f.write(b"%d %d\n" % (rows.shape[1], rows.shape[0]))
        f.write(numpy.ascontiguousarray(rows, dtype=numpy.uint8).tobytes())


def coverage(full, size):
    """How much of each of the picture's FULL pixels along one side lies in each of the result's
    SIZE pixels, as a matrix of SIZE rows (each summing to FULL / SIZE)."""
    weights = numpy.zeros((size, full))
    for j in range(size):
        left, right = j * full / size, (j + 1) * full / size
        for i in range(int(left), min(full, int(numpy.ceil(right)))):
            weights[j, i] = max(0.0, min(right, i + 1) - max(left, i))
    return weights


def shrink(path, width, height, out):
    image = Image.open(path)
    image.load()
    rows = rgba_rows(image).astype(numpy.float64)
    across = coverage(rows.shape[1], width)
    down = coverage(rows.shape[0], height)
    alpha = rows[:, :, 3]
    weighted = rows[:, :, :3] * alpha[:, :, None]
    total_alpha = down @ alpha @ across.T
    colours = numpy.stack([down @ weighted[:, :, c] @ across.T for c in range(3)], axis=-1)
    area = (rows.shape[0] / height) * (rows.shape[1] / width)
    result = numpy.zeros((height, width, 4))
    seen = total_alpha > 0
    result[seen, :3] = colours[seen] / total_alpha[seen][:, None]
    result[:, :, 3] = total_alpha / area
    write(numpy.clip(numpy.rint(result), 0, 255).astype(numpy.uint8), out)


def draft(path, eighths, out):
    image = Image.open(path)
    width, height = image.size
    if eighths < 8:
        image.draft(image.mode, (-(-width * eighths // 8), -(-height * eighths // 8)))
    image.load()
    write(rgba_rows(image), out)


def main(argv):
    if len(argv) == 3 and argv[1] == "batch":
        with open(argv[2], encoding="utf-8") as jobs:
            for line in jobs:
                if line.strip():
                    main([argv[0]] + line.rstrip("\n").split("\t"))
    elif len(argv) == 7 and argv[1] == "make":
        make(argv[2], int(argv[3]), int(argv[4]), int(argv[5]), argv[6])
    elif len(argv) == 6 and argv[1] == "shrink":
        shrink(argv[2], int(argv[3]), int(argv[4]), argv[5])
    elif len(argv) == 5 and argv[1] == "draft":
        draft(argv[2], int(argv[3]), argv[4])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
