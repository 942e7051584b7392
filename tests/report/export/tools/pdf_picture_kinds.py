#!/usr/bin/python3
"""How the pictures of a PDF file are compressed, page by page, as poppler and Pillow read them.

  pdf_picture_kinds.py PDF FOLDER JOBS
      JOBS a file of lines "PAGE<tab>ORIGINAL<tab>LEFT TOP WIDTH HEIGHT" (the last two words may
      be "-"): for each, the first image of page PAGE (not a soft mask) as pdfimages lists and
      takes it out into FOLDER, printed as "PAGE ENCODING SAMPLING SATURATION": ENCODING
      pdfimages' (jpeg, image, ...), SAMPLING Pillow's for a JPEG (0 for 4:4:4, 2 for 4:2:0; -1
      otherwise), SATURATION the mean saturation of the image's coloured pixels within the
      rectangle (of ORIGINAL's pixels: those whose saturation is 0.6 or more there) against
      ORIGINAL's (-1 without a rectangle). A page without an image prints "PAGE none -1 -1".
"""

import glob
import os
import subprocess
import sys

import numpy
from PIL import Image, JpegImagePlugin


def saturation(rgb):
    values = rgb.astype(numpy.float64)
    most = values.max(axis=2)
    least = values.min(axis=2)
    return numpy.where(most > 0, (most - least) / numpy.maximum(most, 1), 0.0)


def main():
    pdf, folder, jobs = sys.argv[1:4]
    listing = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True, text=True).stdout
    firsts = {}
    for line in listing.splitlines()[2:]:
        words = line.split()
        if len(words) < 9 or words[2] != "image":
            continue
        page, number = int(words[0]), int(words[1])
        firsts.setdefault(page, (number, words[8]))
    prefix = os.path.join(folder, "x")
    subprocess.run(["pdfimages", "-j", "-p", pdf, prefix], check=True)
    for line in open(jobs, encoding="utf-8"):
        words = line.rstrip("\n").split("\t")
        if len(words) < 3:
            continue
        page = int(words[0])
        if page not in firsts:
            print(page, "none", -1, -1)
            continue
        number, encoding = firsts[page]
        found = glob.glob("%s-%03d-%03d.*" % (prefix, page, number))
        sampling = -1
        ratio = -1.0
        if found:
            image = Image.open(found[0])
            if encoding == "jpeg":
                sampling = JpegImagePlugin.get_sampling(image)
            box = words[2].split()
            if len(box) == 4 and words[1]:
                left, top, width, height = (int(word) for word in box)
                original = Image.open(words[1]).convert("RGB")
                drawn = image.convert("RGB")
                if drawn.size != original.size:
                    drawn = drawn.resize(original.size, Image.BILINEAR)
                area = (left, top, left + width, top + height)
                ours = saturation(numpy.asarray(original.crop(area)))
                theirs = saturation(numpy.asarray(drawn.crop(area)))
                coloured = ours >= 0.6
                if coloured.any():
                    ratio = float(theirs[coloured].mean() / ours[coloured].mean())
        print(page, encoding, sampling, "%.3f" % ratio)


if __name__ == "__main__":
    main()
