#!/usr/bin/python3
"""Copies an .xlsx workbook with one row more on its first worksheet: a formula in column A,
two rows below the last row, with no value of its own, so that the reader that opens the copy
works it out from the cells as it reads them. Everything else is copied byte for byte.
Prints the name of the formula's cell ("A963").

Usage: xlsx_with_formula.py IN.xlsx OUT.xlsx FORMULA     (FORMULA without "=": "SUM(C18:C52)")
"""

import re
import sys
import zipfile
from xml.sax.saxutils import escape

SHEET = "xl/worksheets/sheet1.xml"


def main():
    if len(sys.argv) != 4:
        sys.stderr.write("usage: xlsx_with_formula.py IN.xlsx OUT.xlsx FORMULA\n")
        return 1
    source, target, formula = sys.argv[1:]
    with zipfile.ZipFile(source) as z:
        entries = [(info, z.read(info.filename)) for info in z.infolist()]
    cell = None
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        for info, data in entries:
            if info.filename == SHEET:
                text = data.decode("utf-8")
                rows = [int(r) for r in re.findall(r'<row r="(\d+)"', text)]
                row = (max(rows) if rows else 0) + 2
                cell = "A%d" % row
                added = '<row r="%d"><c r="%s"><f>%s</f></c></row>' % (row, cell, escape(formula))
                text = text.replace("</sheetData>", added + "</sheetData>", 1)
                data = text.encode("utf-8")
            out.writestr(info, data)
    if cell is None:
        sys.stderr.write("no first worksheet in %s\n" % source)
        return 1
    print(cell)
    return 0


if __name__ == "__main__":
    sys.exit(main())
