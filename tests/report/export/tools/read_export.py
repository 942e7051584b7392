#!/usr/bin/python3
"""Reads exported files back with readers the program does not contain and prints, as one
JSON object keyed by the file names given, what each shows:

  pages        the pages (PDF: pdfinfo; HTML: the page tables of the document, every page file
               of a page-file export; RTF: its sections; .xlsx: its printed pages, as the page
               breaks part the rows)
  page_texts   each page's text (PDF: pdftotext; HTML: Python's HTML parser; RTF: the text of
               its paragraphs, \\u escapes decoded; .xlsx: the values of the page's rows)
  pictures     each picture shown, by its bytes' own kind ("png", "jpeg", "gif", "bmp", "emf",
               "wmf", "missing"): PDF image objects (qpdf), HTML <img> files and table
               backgrounds, RTF picture groups, the sheet's pictures

and for each kind what its options change:

  PDF    encryption (qpdf: "encrypted", "R", "P", "supplied" ("user" or "owner": the password
         given opens it as), "permissions" {qpdf's capability: allowed}), info (the document
         information, its creation date ISO), catalog (/PageMode, /ViewerPreferences keys),
         outline_items, compressed (every content stream deflated), images (the image objects,
         soft masks left out), jpeg_luma_q0 (the first value of the first JPEG's brightness
         quantisation table: pdfimages takes it out, Pillow reads it)
  HTML   files (written beside it), tables (their width, align and style attributes), img
         sources, backgrounds (table background pictures and their size rule), body_background,
         sup, sub (the texts in those elements), links ({href, target}), print_script, title,
         classes (style rules defined), frameset
  RTF    sections, headers, footers (groups), blips (picture kinds), exact_rows, least_rows,
         creatim, author, super, sub (the texts raised and lowered)
  .xlsx  dump_xlsx.py's dump (cells with their rich-text runs, merged ranges, page breaks...)

A PDF named FILE::PASSWORD is opened with that password.

Usage: read_export.py FILE...
"""

import glob
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))



def run(argv):
    done = subprocess.run(argv, capture_output=True)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def kind_of_bytes(data):
    if data.startswith(b"\x89PNG"):
        return "png"
    if data.startswith(b"\xff\xd8"):
        return "jpeg"
    if data.startswith(b"GIF8"):
        return "gif"
    if data.startswith(b"BM"):
        return "bmp"
    if len(data) >= 44 and data[40:44] == b" EMF":
        return "emf"
    if data.startswith(b"\xd7\xcd\xc6\x9a") or data[:4] in (b"\x01\x00\x09\x00", b"\x02\x00\x09\x00"):
        return "wmf"
    return "unknown"


def kind_of_file(path):
    if not os.path.isfile(path):
        return "missing"
    with open(path, "rb") as f:
        return kind_of_bytes(f.read(64))


# --- PDF

def read_pdf(path, password):
    pw_qpdf = ["--password=" + password] if password else []
    result = {"kind": "pdf"}
    # Encryption, information, catalog, outline, pages and images, as qpdf reads the file.
    code, out, _ = run(["qpdf", "--json=2", "--json-key=encrypt", "--json-key=qpdf"] + pw_qpdf + [path])
    document = json.loads(out)
    enc = document["encrypt"]
    owner = enc.get("ownerpasswordmatched")
    result["encryption"] = {
        "encrypted": enc.get("encrypted", False),
        "supplied": "owner" if owner else "user" if enc.get("userpasswordmatched") else None,
        "R": enc.get("parameters", {}).get("R"),
        "P": enc.get("parameters", {}).get("P"),
        "permissions": enc.get("capabilities", {}),
    }
    objects = document["qpdf"][1]

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            return objects.get("obj:" + ref, {}).get("value")
        return ref

    def text(v):
        return v[2:] if isinstance(v, str) and v[:2] in ("u:", "b:") else v

    catalog = {}
    info = {}
    pages = 0
    outline_items = 0
    contents = []
    images = []
    masks = set()
    for key, obj in objects.items():
        v = obj.get("value")
        stream = obj.get("stream", {}).get("dict")
        if isinstance(v, dict):
            kind = v.get("/Type")
            if kind == "/Catalog":
                catalog = v
            elif kind == "/Page":
                pages += 1
                c = v.get("/Contents")
                contents += c if isinstance(c, list) else [c]
            elif "/Producer" in v or "/CreationDate" in v:
                info = {k[1:]: text(x) for k, x in v.items()}
            elif "/Title" in v and "/Parent" in v:
                outline_items += 1
        if isinstance(stream, dict) and stream.get("/Subtype") == "/Image":
            images.append({"ref": key[4:], "width": stream.get("/Width"), "height": stream.get("/Height"),
                           "enc": "jpeg" if stream.get("/Filter") == "/DCTDecode" else "image"})
            if stream.get("/SMask"):
                masks.add(stream["/SMask"])
    images = [i for i in images if i["ref"] not in masks]
    date = info.get("CreationDate", "")
    m = re.match(r"D:(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})", date or "")
    if m:
        info["CreationDate"] = "%s-%s-%sT%s:%s:%s" % m.groups()
    result["info"] = info
    result["pages"] = pages
    preferences = value(catalog.get("/ViewerPreferences")) or {}
    result["catalog"] = {"PageMode": catalog.get("/PageMode"),
                         "ViewerPreferences": sorted(k[1:] for k in preferences),
                         "PrintScaling": preferences.get("/PrintScaling")}
    result["outline_items"] = outline_items
    result["compressed"] = bool(contents) and all(
        objects.get("obj:" + ref, {}).get("stream", {}).get("dict", {}).get("/Filter") == "/FlateDecode" for ref in contents)
    result["images"] = images
    result["pictures"] = [i["enc"] for i in images]
    # The text of each page, as poppler reads it.
    poppler = []
    if password:
        poppler = ["-opw", password] if owner else ["-upw", password]
    code, out, _ = run(["pdftotext", "-layout"] + poppler + [path, "-"])
    texts = out.split("\f")
    if texts and texts[-1].strip() == "":
        texts.pop()
    result["page_texts"] = texts
    # The first JPEG's brightness table, from the picture poppler takes out, as Pillow reads it.
    result["jpeg_luma_q0"] = None
    if any(i["enc"] == "jpeg" for i in images):
        with tempfile.TemporaryDirectory() as folder:
            run(["pdfimages", "-j", "-f", "1", "-l", "1"] + poppler + [path, os.path.join(folder, "i")])
            jpegs = sorted(glob.glob(os.path.join(folder, "*.jpg")))
            if jpegs:
                from PIL import Image
                with Image.open(jpegs[0]) as image:
                    result["jpeg_luma_q0"] = image.quantization[0][0]
    return result


# --- HTML

class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tables = []
        self.texts = []        # the text of each page table
        self.imgs = []
        self.sup = []
        self.sub = []
        self.links = []
        self.title = ""
        self.body_background = None
        self.print_script = False
        self.frames = {}
        self.frameset = False
        self.styles = ""
        self.depth = 0
        self.inside = []       # open elements whose text is collected
        self.in_title = False
        self.in_style = False
        self.in_script = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "table":
            self.tables.append(a)
            self.texts.append("")
        elif tag == "img":
            self.imgs.append(a.get("src", ""))
        elif tag in ("sup", "sub"):
            self.inside.append([tag, ""])
        elif tag == "a" and "href" in a:
            self.links.append({"href": a["href"], "target": a.get("target")})
        elif tag == "title":
            self.in_title = True
        elif tag == "body":
            self.body_background = a.get("background")
        elif tag == "style":
            self.in_style = True
        elif tag == "script":
            self.in_script = True
        elif tag == "frameset":
            self.frameset = True
        elif tag == "frame":
            self.frames[a.get("name", "")] = a.get("src", "")
        elif tag == "br" and self.texts:
            self.texts[-1] += "\n"

    def handle_startendtag(self, tag, attrs):
        if tag in ("sup", "sub"):
            return
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        if tag in ("sup", "sub") and self.inside and self.inside[-1][0] == tag:
            kind, text = self.inside.pop()
            (self.sup if kind == "sup" else self.sub).append(text)
        elif tag == "title":
            self.in_title = False
        elif tag == "style":
            self.in_style = False
        elif tag == "script":
            self.in_script = False
        elif tag == "td" and self.texts:
            self.texts[-1] += " "

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        elif self.in_style:
            self.styles += data
        elif self.in_script:
            if "print()" in data:
                self.print_script = True
        else:
            for open_element in self.inside:
                open_element[1] += data
            if self.texts:
                self.texts[-1] += data


def parse_html(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        page.feed(f.read())
    page.close()
    return page


def url_path(base, link):
    from urllib.parse import unquote
    return os.path.normpath(os.path.join(os.path.dirname(base), unquote(link)))


def numbered_pages(folder):
    numbered = sorted(glob.glob(os.path.join(folder, "[0-9]*.html")),
                      key=lambda p: int(re.sub(r"\D", "", os.path.basename(p)) or 0))
    return [(p, parse_html(p)) for p in numbered]


def read_html(path):
    result = {"kind": "html"}
    if not os.path.isfile(path):
        # Page files without a frameset: the pages are the folder's numbered files.
        documents = numbered_pages(os.path.splitext(path)[0] + ".files")
        main = documents[0][1] if documents else Page()
    else:
        main = parse_html(path)
        documents = [(path, main)]
    result["frameset"] = main.frameset
    if main.frameset:
        target = url_path(path, main.frames.get("mainFrame", ""))
        result["navigator"] = os.path.isfile(url_path(path, main.frames.get("topFrame", "")))
        if os.path.basename(target) == "1.html":
            documents = numbered_pages(os.path.dirname(target))
        elif os.path.isfile(target):
            documents = [(target, parse_html(target))]
    texts = []
    tables = []
    pictures = []
    backgrounds = []
    sources = []
    for name, doc in documents:
        texts += doc.texts
        tables += doc.tables
        for src in doc.imgs:
            sources.append(src)
            pictures.append(kind_of_file(url_path(name, src)))
        for table in doc.tables:
            style = table.get("style", "")
            m = re.search(r'background-image:\s*url\("?([^")]*)"?\)', style)
            if m:
                backgrounds.append({"kind": kind_of_file(url_path(name, m.group(1))),
                                    "stretched": "background-size: 100% 100%" in style})
    result["pages"] = len(tables)
    result["page_texts"] = texts
    result["tables"] = tables
    result["pictures"] = pictures
    result["img_sources"] = sources
    result["distinct_pictures"] = len(set(os.path.normpath(s) for s in sources))
    result["backgrounds"] = backgrounds
    result["body_background"] = main.body_background
    result["sup"] = [s for _, d in documents for s in d.sup]
    result["sub"] = [s for _, d in documents for s in d.sub]
    result["links"] = [l for _, d in documents for l in d.links]
    result["print_script"] = any(d.print_script for _, d in documents)
    result["title"] = documents[0][1].title
    result["classes"] = sorted(set(re.findall(r"\.(s\d+)\s*\{", "".join(d.styles for _, d in documents))))
    folder = os.path.dirname(path)
    stem = os.path.splitext(os.path.basename(path))[0]
    result["files"] = sorted(os.path.relpath(p, folder) for p in glob.glob(os.path.join(folder, stem + ".*"))
                             + glob.glob(os.path.join(folder, stem + ".files", "*")))
    return result


# --- RTF

def rtf_text(source):
    """The text of an RTF document's paragraphs: control words dropped, \\uN (with its one
    fallback character) and \\'hh decoded, the destinations that hold no text left out."""
    out = []
    skip_depth = []
    depth = 0
    i = 0
    skip_next = 0
    n = len(source)
    while i < n:
        c = source[i]
        if c == "{":
            depth += 1
            # Destinations without text of the body: tables, information, pictures.
            m = re.match(r"\{\\(\*|fonttbl|colortbl|info|pict|stylesheet)", source[i:i + 12])
            if m:
                skip_depth.append(depth)
            i += 1
            continue
        if c == "}":
            if skip_depth and skip_depth[-1] == depth:
                skip_depth.pop()
            depth -= 1
            i += 1
            continue
        skipping = bool(skip_depth)
        if c == "\\":
            m = re.match(r"\\([a-z]+)(-?\d+)? ?", source[i:i + 40])
            if m:
                word, number = m.group(1), m.group(2)
                i += len(m.group(0))
                if skipping:
                    continue
                if word == "u" and number is not None:
                    value = int(number)
                    out.append(chr(value + 65536 if value < 0 else value))
                    skip_next = 1
                elif word in ("par", "line", "cell", "row", "sect"):
                    out.append({"par": "\n", "line": "\n", "cell": " ", "row": "\n", "sect": "\f"}[word])
                continue
            if source[i + 1:i + 2] == "'":
                if skip_next:
                    skip_next -= 1
                elif not skipping:
                    out.append(bytes([int(source[i + 2:i + 4], 16)]).decode("cp1251"))
                i += 4
                continue
            if not skipping and source[i + 1:i + 2] in "\\{}":
                out.append(source[i + 1])
            i += 2
            continue
        if c in "\r\n":
            i += 1
            continue
        if skip_next:
            skip_next -= 1
        elif not skipping:
            out.append(c)
        i += 1
    return "".join(out)


def raised(source, word):
    """The texts written between \\super (or \\sub) and the word that ends it."""
    texts = []
    for m in re.finditer(r"\\" + word + r" (.*?)\\(nosupersub|super|sub|plain)\b", source, re.S):
        texts.append(rtf_text(m.group(1)))
    return texts


def read_rtf(path):
    with open(path, "rb") as f:
        source = f.read().decode("latin-1")
    result = {"kind": "rtf"}
    body = re.sub(r"\{\\(header|footer) .*?\}\s*(?=\\pard|\{\\(header|footer) |\\trowd|$)", "", source, flags=re.S)
    result["sections"] = len(re.findall(r"\\sect\b", source)) + 1
    result["pages"] = result["sections"]
    result["headers"] = len(re.findall(r"\{\\header ", source))
    result["footers"] = len(re.findall(r"\{\\footer ", source))
    result["page_texts"] = rtf_text(source).split("\f")
    blips = []
    for m in re.finditer(r"\{\\pict([^ \r\n{]*)", source):
        words = m.group(1)
        for name, kind in (("pngblip", "png"), ("jpegblip", "jpeg"), ("emfblip", "emf"), ("wmetafile8", "wmf")):
            if "\\" + name in words:
                blips.append(kind)
                break
        else:
            blips.append("unknown")
    result["pictures"] = blips
    result["exact_rows"] = len(re.findall(r"\\trrh-\d", source))
    result["least_rows"] = len(re.findall(r"\\trrh\d", source))
    m = re.search(r"\\creatim\\yr(\d+)\\mo(\d+)\\dy(\d+)\\hr(\d+)\\min(\d+)", source)
    result["creatim"] = "%s-%s-%sT%s:%s" % m.groups() if m else None
    m = re.search(r"\{\\author ([^}]*)\}", source)
    result["author"] = rtf_text(m.group(1)) if m else None
    result["super"] = raised(source, "super")
    result["sub"] = raised(source, "sub")
    result["body_chars"] = len(body)
    return result


# --- .xlsx

def read_xlsx(path):
    import dump_xlsx  # openpyxl takes a second to load: only where a workbook is read
    dump = dump_xlsx.dump(path)
    result = {"kind": "xlsx", "dump": dump}
    breaks = dump["page_breaks"]
    rows = {}
    for name, cell in dump["cells"].items():
        m = re.match(r"([A-Z]+)(\d+)$", name)
        if cell["type"] in ("s", "n", "d") and cell["value"] not in (None, ""):
            rows.setdefault(int(m.group(2)) - 1, []).append((m.group(1), str(cell["value"])))
    pages = [""] * (len(breaks) + 1)
    for row in sorted(rows):
        page = sum(1 for b in breaks if b <= row)
        pages[page] += " ".join(v for _, v in sorted(rows[row], key=lambda c: (len(c[0]), c[0]))) + "\n"
    # A break after the last row begins no printed page.
    while len(pages) > 1 and not pages[-1]:
        pages.pop()
    result["pages"] = len(pages)
    result["page_texts"] = pages
    result["pictures"] = ["png" if p.get("png") else "unknown" for p in dump["pictures"]]
    return result


def main():
    if len(sys.argv) < 2:
        sys.stderr.write("usage: read_export.py FILE...\n")
        return 1
    results = {}
    for argument in sys.argv[1:]:
        path, _, password = argument.partition("::")
        try:
            if path.endswith(".html") and (os.path.isfile(path) or os.path.isdir(os.path.splitext(path)[0] + ".files")):
                results[argument] = read_html(path)
            elif not os.path.isfile(path):
                results[argument] = {"kind": "missing"}
            elif path.endswith(".pdf"):
                results[argument] = read_pdf(path, password)
            elif path.endswith(".html"):
                results[argument] = read_html(path)
            elif path.endswith(".rtf"):
                results[argument] = read_rtf(path)
            elif path.endswith(".xlsx"):
                results[argument] = read_xlsx(path)
            else:
                results[argument] = {"kind": "unknown"}
        except Exception as failure:  # noqa: BLE001 - a file a reader refuses is a result
            results[argument] = {"kind": "unreadable", "error": "%s: %s" % (type(failure).__name__, failure)}
    sys.stdout.write(json.dumps(results, ensure_ascii=False, sort_keys=True) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
