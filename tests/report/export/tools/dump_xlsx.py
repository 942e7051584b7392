#!/usr/bin/python3
"""Prints what an .xlsx workbook's first worksheet holds, read by openpyxl (cells, sizes,
page set-up) and by zipfile (pictures and their anchors), as sorted JSON:

  cells            "A1": {"type": "s" | "n" | "d", "value": ..., "number_format": ..., "style": {...}};
                   the style's borders: the framed sides, each side's line ("thin", "dashed",
                   "double", ...) in border_styles and its colour (RRGGBB or null) in border_colors
                   the style's reading_order: 0 as the text goes, 1 left to right, 2 right to left
                   the style's script: the font's "superscript" or "subscript", or null
                   a date's value ("d") as ISO text ("2024-05-01T00:00:00"), read by its number format
                   a text's value as the file format reads it (every "_xHHHH_" the character
                   of code HHHH, so "_x005F_" an underscore), from the file's own XML
  merged           ["A1:C2", ...]
  row_heights      "1": points, for rows with a height of their own (1-based)
  default_row_height, column_widths ("A": stored width, padding included)
  page_breaks      the first row (0-based) of each new page, as the file stores it
  margins          inches; orientation; paper (the paper code, null when none is written);
                   scale (the print scale in percent, null when none is written);
                   fit_to ({"width": pages, "height": pages}, 0 for as many as needed;
                   null when the sheet is not fitted to pages);
                   gridlines (shown on screen)
  pictures         anchors (0-based cell and EMU offsets), extent (EMU), media name and size,
                   a PNG's own width and height in pixels
  created          the workbook's creation time from its properties, UTC ("2026-01-01T06:00:00Z")
  a text cell of rich text also has its runs: "runs": [{"text": ..., "bold", "italic",
                   "underline", "strike", "color" (RRGGBB or null), "script" ("superscript",
                   "subscript" or null)}, ...], read from the file's XML

Usage: dump_xlsx.py FILE.xlsx...
(several files: one JSON object of each file's dump by its name)
"""

import datetime
import json
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl
from openpyxl.utils import get_column_letter

XDR = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
S = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def color(c):
    if c is None or c.type != "rgb" or c.rgb is None:
        return None
    return str(c.rgb)[-6:]


def style_of(cell):
    f = cell.font
    fill = cell.fill
    al = cell.alignment
    b = cell.border
    sides = [name for name, side in (("left", b.left), ("right", b.right), ("top", b.top), ("bottom", b.bottom))
             if side is not None and side.style is not None]
    return {
        "font": f.name,
        "size": f.sz,
        "bold": bool(f.b),
        "italic": bool(f.i),
        "underline": f.u is not None,
        "strike": bool(f.strike),
        "color": color(f.color),
        "script": f.vertAlign,
        "fill": color(fill.fgColor) if fill is not None and fill.fill_type == "solid" else None,
        "halign": al.horizontal,
        "valign": al.vertical,
        "wrap": bool(al.wrap_text),
        "rotation": al.textRotation or 0,
        "reading_order": int(al.readingOrder or 0),
        "borders": sides,
        "border_styles": {name: side.style for name, side in (("left", b.left), ("right", b.right), ("top", b.top),
                                                               ("bottom", b.bottom)) if side is not None and side.style is not None},
        "border_colors": {name: color(side.color) for name, side in (("left", b.left), ("right", b.right), ("top", b.top),
                                                                      ("bottom", b.bottom)) if side is not None and side.style is not None},
    }


def decode_xstring(text):
    """A text as the file format reads it: "_xHHHH_" is the character of code HHHH."""
    return re.sub("_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def string_texts(path):
    """The text of every text cell of the first worksheet, by cell name, read from the XML
    itself (openpyxl decodes only some of the character codes)."""
    def text_of(node):
        # The runs of the string; phonetic runs (rPh) are no part of the text.
        parts = [t.text or "" for t in node.iter(S + "t")]
        for ph in node.iter(S + "rPh"):
            for t in ph.iter(S + "t"):
                parts.remove(t.text or "")
        return decode_xstring("".join(parts))

    def runs_of(node):
        # The runs of rich text (r elements) with the look their properties (rPr) give.
        runs = []
        for r in node.findall(S + "r"):
            props = r.find(S + "rPr")
            def has(tag):
                element = props.find(S + tag) if props is not None else None
                return element is not None and element.get("val") not in ("0", "false", "none")
            rgb = props.find(S + "color") if props is not None else None
            script = props.find(S + "vertAlign") if props is not None else None
            runs.append({
                "text": decode_xstring("".join(t.text or "" for t in r.iter(S + "t"))),
                "bold": has("b"),
                "italic": has("i"),
                "underline": has("u"),
                "strike": has("strike"),
                "color": rgb.get("rgb")[-6:] if rgb is not None and rgb.get("rgb") else None,
                "script": script.get("val") if script is not None and script.get("val") != "baseline" else None,
            })
        return runs

    result = {}
    rich = {}
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        shared = []
        if "xl/sharedStrings.xml" in names:
            shared = [(text_of(si), runs_of(si)) for si in ET.fromstring(z.read("xl/sharedStrings.xml")).iter(S + "si")]
        for cell in ET.fromstring(z.read("xl/worksheets/sheet1.xml")).iter(S + "c"):
            kind = cell.get("t")
            if kind == "s":
                text, runs = shared[int(cell.find(S + "v").text)]
            elif kind == "inlineStr":
                node = cell.find(S + "is")
                text, runs = text_of(node), runs_of(node)
            else:
                continue
            result[cell.get("r")] = text
            if runs:
                rich[cell.get("r")] = runs
    return result, rich


def pictures(path):
    result = []
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        for name in sorted(n for n in names if n.startswith("xl/drawings/drawing") and n.endswith(".xml")):
            rels_name = "xl/drawings/_rels/" + name.rsplit("/", 1)[1] + ".rels"
            targets = {}
            if rels_name in names:
                for rel in ET.fromstring(z.read(rels_name)).iter(REL + "Relationship"):
                    targets[rel.get("Id")] = rel.get("Target")
            root = ET.fromstring(z.read(name))
            for anchor in list(root):
                entry = {"anchor": anchor.tag.replace(XDR, "")}
                for corner in ("from", "to"):
                    node = anchor.find(XDR + corner)
                    if node is not None:
                        entry[corner] = {k: int(node.find(XDR + k).text) for k in ("col", "colOff", "row", "rowOff")}
                pic = anchor.find(XDR + "pic")
                if pic is not None:
                    ext = pic.find(".//" + A + "ext")
                    if ext is not None:
                        entry["extent"] = {"cx": int(ext.get("cx")), "cy": int(ext.get("cy"))}
                    blip = pic.find(".//" + A + "blip")
                    if blip is not None:
                        target = targets.get(blip.get(R + "embed"), "")
                        media = "xl/" + target.replace("../", "")
                        entry["media"] = media
                        entry["bytes"] = len(z.read(media)) if media in names else 0
                        entry["png"] = media in names and z.read(media)[:8] == b"\x89PNG\r\n\x1a\n"
                        if entry["png"]:
                            # The picture's own width and height, from its IHDR chunk.
                            entry["pixels"] = list(struct.unpack(">II", z.read(media)[16:24]))
                result.append(entry)
    return result


def dump(path):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    texts, rich = string_texts(path)
    cells = {}
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is None and not cell.has_style:
                continue
            if type(cell).__name__ == "MergedCell":
                continue
            value = cell.value
            if isinstance(cell.value, bool):
                kind = "b"
            elif isinstance(cell.value, (datetime.datetime, datetime.date, datetime.time)):
                kind = "d"
                value = cell.value.isoformat()
            elif isinstance(cell.value, (int, float)):
                kind = "n"
            elif cell.value is None:
                kind = "blank"
            else:
                kind = "s"
            cells[cell.coordinate] = {
                "type": kind,
                "value": texts.get(cell.coordinate, cell.value) if kind == "s" else value,
                "number_format": cell.number_format,
                "style": style_of(cell),
            }
            if cell.coordinate in rich:
                cells[cell.coordinate]["runs"] = rich[cell.coordinate]
    widths = {}
    for key, dim in ws.column_dimensions.items():
        if dim.width is None or not dim.customWidth:
            continue
        low = dim.min or openpyxl.utils.column_index_from_string(key)
        high = dim.max or low
        for index in range(low, high + 1):
            widths[get_column_letter(index)] = dim.width
    heights = {str(r): dim.height for r, dim in ws.row_dimensions.items() if dim.height is not None}
    result = {
        "cells": cells,
        "merged": sorted(str(r) for r in ws.merged_cells.ranges),
        "row_heights": heights,
        "default_row_height": ws.sheet_format.defaultRowHeight,
        "column_widths": widths,
        "page_breaks": sorted(b.id for b in ws.row_breaks.brk),
        "margins": {
            "left": ws.page_margins.left,
            "right": ws.page_margins.right,
            "top": ws.page_margins.top,
            "bottom": ws.page_margins.bottom,
        },
        "orientation": ws.page_setup.orientation,
        "paper": int(ws.page_setup.paperSize) if ws.page_setup.paperSize is not None else None,
        "scale": int(ws.page_setup.scale) if ws.page_setup.scale is not None else None,
        "fit_to": {"width": int(ws.page_setup.fitToWidth if ws.page_setup.fitToWidth is not None else 1),
                   "height": int(ws.page_setup.fitToHeight if ws.page_setup.fitToHeight is not None else 1)}
        if ws.sheet_properties.pageSetUpPr is not None and ws.sheet_properties.pageSetUpPr.fitToPage else None,
        "gridlines": ws.sheet_view.showGridLines is not False,
        "pictures": pictures(path),
        "created": wb.properties.created.strftime("%Y-%m-%dT%H:%M:%SZ") if wb.properties.created else None,
        "max_row": ws.max_row,
        "max_column": ws.max_column,
    }
    return result


def main():
    if len(sys.argv) < 2:
        sys.stderr.write("usage: dump_xlsx.py FILE.xlsx...\n")
        return 1
    if len(sys.argv) == 2:
        result = dump(sys.argv[1])
    else:
        result = {path: dump(path) for path in sys.argv[1:]}
    sys.stdout.write(json.dumps(result, sort_keys=True, ensure_ascii=False, indent=1) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
