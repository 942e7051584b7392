#!/usr/bin/python3
"""Prints, for every paragraph of a flat OpenDocument file (.fodt from a text document, .fods
from a spreadsheet) as LibreOffice wrote it, the direction and alignment it reads, as JSON:

  {"text of the paragraph": {"writing_mode": "rl-tb" | "lr-tb" | ..., "text_align": "start" | ...}}

The values come from the paragraph's style (text documents) or its cell's style (spreadsheets),
followed through the parent styles; null where no style of the chain says.

Usage: office_directions.py FILE.fodt|FILE.fods
"""

import json
import sys
import xml.etree.ElementTree as ET

OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
STYLE = "urn:oasis:names:tc:opendocument:xmlns:style:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
FO = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"


def q(ns, name):
    return "{%s}%s" % (ns, name)


def main(path):
    root = ET.parse(path).getroot()
    styles = {}
    for style in root.iter(q(STYLE, "style")):
        own = {"parent": style.get(q(STYLE, "parent-style-name"))}
        for props in style:
            mode = props.get(q(STYLE, "writing-mode"))
            if mode is not None:
                own["writing_mode"] = mode
            align = props.get(q(FO, "text-align"))
            if align is not None and props.tag == q(STYLE, "paragraph-properties"):
                own["text_align"] = align
        styles[(style.get(q(STYLE, "family")), style.get(q(STYLE, "name")))] = own

    def value(family, name, key):
        seen = set()
        while name is not None and (family, name) not in seen:
            seen.add((family, name))
            own = styles.get((family, name))
            if own is None:
                return None
            if key in own:
                return own[key]
            name = own["parent"]
        return None

    result = {}
    body = root.find(q(OFFICE, "body"))
    for cell in body.iter(q(TABLE, "table-cell")):
        cell_style = cell.get(q(TABLE, "style-name"), "Default")
        for p in cell.iter(q(TEXT, "p")):
            text = "".join(p.itertext())
            if not text.strip():
                continue
            if body.find(q(OFFICE, "spreadsheet")) is not None:
                family, name = "table-cell", cell_style
            else:
                family, name = "paragraph", p.get(q(TEXT, "style-name"))
            result[text] = {"writing_mode": value(family, name, "writing_mode"),
                            "text_align": value(family, name, "text_align")}
    json.dump(result, sys.stdout, ensure_ascii=False, sort_keys=True)


if __name__ == "__main__":
    main(sys.argv[1])
