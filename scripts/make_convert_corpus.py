#!/usr/bin/env python3
"""Writes the documents that the converter's tests read: one SVG or PDF per
row of the mapping in docs/convert.md, PDFs from gnuplot and matplotlib when
they are installed, and the bad inputs. Run as
    scripts/make_convert_corpus.py OUT_DIR
PDFs are written by hand (small content streams) and with mutool, the XPS
document with zipfile; nothing is downloaded."""
import os
import shutil
import subprocess
import sys
import zipfile
import zlib

SVG_HEAD = '<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'

SVGS = {
    "shapes": (400, 300, """
<rect x="10" y="10" width="380" height="280" fill="#eef" stroke="navy" stroke-width="4"/>
<path d="M50 150 C 100 20, 200 20, 250 150 S 350 280, 380 150" fill="none" stroke="red" stroke-width="3"/>
<circle cx="300" cy="80" r="40" fill="orange"/>
<ellipse cx="120" cy="230" rx="80" ry="30" fill="#3a6" stroke="black" stroke-width="2"/>
<polyline points="20,280 60,200 100,260 140,190" fill="none" stroke="purple" stroke-width="6"/>
"""),
    "fill-rules": (400, 200, """
<path d="M20 20 h160 v160 h-160 z M60 60 h80 v80 h-80 z" fill="green" fill-rule="evenodd"/>
<path d="M220 20 h160 v160 h-160 z M260 60 h80 v80 h-80 z" fill="blue" fill-rule="nonzero"/>
<path d="M100 190 L 160 10 L 10 120 L 190 120 L 40 10 z" fill="crimson" fill-opacity="1" fill-rule="evenodd" transform="translate(200,0) scale(0.9)"/>
"""),
    "text": (400, 200, """
<text x="20" y="40" font-family="Helvetica" font-size="24">Helvetica text</text>
<text x="20" y="80" font-family="Times" font-size="24" font-weight="bold">Times bold</text>
<text x="20" y="120" font-family="Courier" font-size="20" font-style="italic">Courier italic</text>
<text x="20" y="170" font-family="Helvetica" font-size="28" fill="#a00">Grüße € →</text>
<text x="300" y="60" font-family="Helvetica" font-size="18" transform="rotate(30 300 60)">rotated</text>
"""),
    "clip": (300, 300, """
<defs><clipPath id="c"><circle cx="150" cy="150" r="100"/></clipPath></defs>
<g clip-path="url(#c)">
<rect x="0" y="0" width="300" height="300" fill="#fc0"/>
<path d="M0 0 L300 300 M300 0 L0 300" stroke="black" stroke-width="20"/>
</g>
"""),
    "gradient": (300, 200, """
<defs><linearGradient id="g"><stop offset="0" stop-color="white"/><stop offset="1" stop-color="blue"/></linearGradient></defs>
<rect x="20" y="20" width="260" height="160" fill="url(#g)"/>
"""),
    "map": None,  # written by largeMap
}


def largeMap(size=40):
    """A street map of size x size blocks: many small filled and stroked paths."""
    parts = []
    for i in range(size):
        for j in range(size):
            x, y = 10 + i * 20, 10 + j * 20
            shade = 200 + (i * 7 + j * 13) % 50
            parts.append(f'<path d="M{x} {y} h16 v{12 + (i + j) % 4} h-16 z" fill="rgb({shade},{shade - 20},{shade - 40})"/>')
    for k in range(size + 1):
        p = 8 + k * 20
        parts.append(f'<path d="M{p} 0 C {p + 5} 200, {p - 5} 600, {p} {20 * size + 20}" stroke="#555" fill="none" stroke-width="2"/>')
        parts.append(f'<path d="M0 {p} L {20 * size + 20} {p}" stroke="#777" fill="none" stroke-width="1.5"/>')
    w = 20 * size + 20
    return w, w, "\n".join(parts)


def pdf(objects, path):
    """A PDF from a list of object bodies; object 1 is the catalog."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += f"{n} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for o in offsets:
        out += f"{o:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(path, "wb") as f:
        f.write(out)


def stream(content, extra=b""):
    return b"<< /Length %d %s >>\nstream\n" % (len(content), extra) + content + b"\nendstream"


def pagesPdf(contents, path, resources=b"<< >>", extraObjects=()):
    """One page per content stream, 400 x 300 points."""
    count = len(contents)
    kids = " ".join(f"{3 + 2 * i} 0 R" for i in range(count))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", f"<< /Type /Pages /Kids [{kids}] /Count {count} >>".encode()]
    firstExtra = 3 + 2 * count
    for i, content in enumerate(contents):
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents {4 + 2 * i} 0 R "
                       .encode() + b"/Resources " + resources + b" >>")
        objects.append(stream(content))
    objects.extend(extraObjects)
    pdf(objects, path)


def gradientPixels(w=16, h=12):
    """RGB samples of a small image whose colours change along both axes."""
    return bytes(c for y in range(h) for x in range(w) for c in (x * 16, y * 20, 255 - x * 16))


def imageStream(samples, w, h, space="DeviceRGB", extra=""):
    return stream(samples, f"/Type /XObject /Subtype /Image /Width {w} /Height {h} /ColorSpace /{space} "
                           f"/BitsPerComponent 8 {extra}".strip().encode())


def imagePdf(path):
    """An RGB image upright, one rotated and a grey one, with a soft alpha mask on the first."""
    w, h = 16, 12
    rgb = gradientPixels(w, h)
    grey = bytes((x * 16) ^ (y * 20) for y in range(h) for x in range(w))
    alpha = bytes(255 if (x - 8) ** 2 + (y - 6) ** 2 < 30 else 60 for y in range(h) for x in range(w))
    content = (b"q 160 0 0 120 20 20 cm /Im1 Do Q "
               b"q 0.866 0.5 -0.5 0.866 0 0 cm 100 0 0 75 260 40 cm /Im1 Do Q "
               b"q 120 0 0 90 250 190 cm /Im2 Do Q "
               b"q 0 100 -80 0 200 180 cm /Im3 Do Q")
    resources = b"<< /XObject << /Im1 5 0 R /Im2 6 0 R /Im3 7 0 R >> >>"
    extra = [imageStream(rgb, w, h), imageStream(grey, w, h, "DeviceGray"),
             imageStream(rgb, w, h, extra="/SMask 8 0 R"), imageStream(alpha, w, h, "DeviceGray")]
    pagesPdf([content], path, resources, extra)


def circlePath(cx, cy, r):
    """A circle of four cubic Béziers, as PDF path operators."""
    k = 0.5523 * r
    return (f"{cx + r} {cy} m {cx + r} {cy + k} {cx + k} {cy + r} {cx} {cy + r} c "
            f"{cx - k} {cy + r} {cx - r} {cy + k} {cx - r} {cy} c "
            f"{cx - r} {cy - k} {cx - k} {cy - r} {cx} {cy - r} c "
            f"{cx + k} {cy - r} {cx + r} {cy - k} {cx + r} {cy} c h").encode()


def clippedImagePdf(path):
    """Images cut by their clips over a striped background: a coarse image
    under a circle, a rotated one and a fine one partly outside rectangles,
    and a coarse one partly outside a rectangle."""
    fw, fh = 192, 128  # cells finer than a point: cut at cell edges
    fine = zlib.compress(bytes(c for y in range(fh) for x in range(fw) for c in (255 - x, (x + y) % 64 * 4, y * 2)))
    stripes = b" ".join(f"0.{k % 2 + 6} g {k * 20} 0 10 300 re f".encode() for k in range(20))
    content = (stripes + b" " +
               b"q " + circlePath(100, 200, 70) + b" W n 160 0 0 120 20 140 cm /Im1 Do Q "
               b"q 220 160 160 120 re W n 0.866 0.5 -0.5 0.866 0 0 cm 120 0 0 90 320 0 cm /Im1 Do Q "
               b"q 40 20 100 60 re W n 150 0 0 100 20 10 cm /Im2 Do Q "
               b"q 200 20 90 70 re W n 160 0 0 120 170 -5 cm /Im1 Do Q")
    resources = b"<< /XObject << /Im1 5 0 R /Im2 6 0 R >> >>"
    extra = [imageStream(gradientPixels(), 16, 12), imageStream(fine, fw, fh, extra="/Filter /FlateDecode")]
    pagesPdf([content], path, resources, extra)


def shadingPdf(path):
    """An axial shading under a circle and a radial one under a triangle,
    drawn with the sh operator over a striped background."""
    stripes = b" ".join(f"0.{k % 2 + 6} g 0 {k * 20} 400 10 re f".encode() for k in range(15))
    content = (stripes + b" q " + circlePath(110, 150, 90) + b" W n /Sh1 sh Q "
               b"q 230 40 m 380 40 l 305 260 l h W n /Sh2 sh Q")
    resources = b"<< /Shading << /Sh1 5 0 R /Sh2 6 0 R >> >>"
    red_blue = b"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"
    yellow_green = b"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >>"
    extra = [
        b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 150 200 150] /Function " + red_blue +
        b" /Extend [true true] >>",
        b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [305 120 0 305 120 120] /Function " + yellow_green +
        b" /Extend [true true] >>",
    ]
    pagesPdf([content], path, resources, extra)


XPS_PAGE = """<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" Width="400" Height="300" xml:lang="en">
<Path Data="M 10,10 L 390,10 390,290 10,290 Z" Fill="#FFEEEEFF" Stroke="#FF000080" StrokeThickness="4"/>
<Path Data="F 0 M 30,40 L 170,40 170,160 30,160 Z M 60,70 L 140,70 140,130 60,130 Z" Fill="#FF228B22"/>
<Path Data="F 1 M 200,40 L 360,40 360,160 200,160 Z M 240,70 L 320,70 320,130 240,130 Z" Fill="#FF1E90FF"/>
<Path Data="M 300,230 A 60,40 0 1 1 180,230 A 60,40 0 1 1 300,230 Z" Fill="#FFFFA500" Stroke="#FF000000" StrokeThickness="2"/>
<Path Data="M 20,270 C 60,180 100,300 150,200" Stroke="#FF800080" StrokeThickness="3" StrokeDashArray="4 2"/>
<Path Data="M 200,180 L 380,180 380,290 200,290 Z" Clip="M 290,235 L 380,180 380,290 Z" Fill="#FFDC143C"/>
<Glyphs OriginX="30" OriginY="205" FontRenderingEmSize="20" FontUri="/Resources/missing.ttf" UnicodeString="XPS text" Fill="#FF000000"/>
</FixedPage>
"""


def xpsDocument(path):
    """A one-page XPS document (a zip of XML parts) of paths, fill rules,
    an arc, a dashed curve, a clipped path and a line of glyphs. The font
    part is left out, so that no font file is copied into the corpus: MuPDF
    sets the glyphs in its own Times and says so."""
    parts = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="fdseq" ContentType="application/vnd.ms-package.xps-fixeddocumentsequence+xml"/>'
        '<Default Extension="fdoc" ContentType="application/vnd.ms-package.xps-fixeddocument+xml"/>'
        '<Default Extension="fpage" ContentType="application/vnd.ms-package.xps-fixedpage+xml"/></Types>\n',
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="R1" Type="http://schemas.microsoft.com/xps/2005/06/fixedrepresentation" '
        'Target="/FixedDocumentSequence.fdseq"/></Relationships>\n',
        "FixedDocumentSequence.fdseq": '<FixedDocumentSequence xmlns="http://schemas.microsoft.com/xps/2005/06">'
        '<DocumentReference Source="/Documents/1/FixedDocument.fdoc"/></FixedDocumentSequence>\n',
        "Documents/1/FixedDocument.fdoc": '<FixedDocument xmlns="http://schemas.microsoft.com/xps/2005/06">'
        '<PageContent Source="/Documents/1/Pages/1.fpage"/></FixedDocument>\n',
        "Documents/1/Pages/1.fpage": XPS_PAGE,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            package.writestr(info, text)


def vectorPages(count):
    """Pages of technical-drawing-like vector content, each a little different."""
    pages = []
    for p in range(count):
        ops = [b"1 w 0 0 0.5 RG"]
        for k in range(60):
            x, y = 20 + (k * 37 + p * 11) % 360, 20 + (k * 53 + p * 7) % 260
            ops.append(f"{x} {y} m {x + 30} {y + 40} {x + 60} {y - 20} {x + 90} {y + 10} c S".encode())
            ops.append(f"{(k % 5) / 5:.2f} 0.5 {(p % 3) / 3:.2f} rg {x} {y} 12 8 re f".encode())
        ops.append(b"[6 3] 0 d 2 w 20 150 m 380 150 l S")
        pages.append(b"\n".join(ops))
    return pages


def patternPdf(path):
    """A tiling pattern of crossed hatches (as plotting programs fill bars
    with) over two rectangles and a circle, and a coloured pattern of dots."""
    hatch = b"0 0 0.6 RG 0.8 w 0 0 m 10 10 l S 0 10 m 10 0 l S"
    dots = b"0.8 0 0 rg 2 2 4 4 re f 0 0.5 0 rg 8 8 3 3 re f"
    content = (b"/Pattern cs /P1 scn 20 20 160 120 re f 220 40 160 200 re f " + circlePath(100, 220, 60) +
               b" f /P2 scn 20 160 m 180 160 l 180 200 l h f 0 g 2 w 220 40 160 200 re S")
    resources = b"<< /Pattern << /P1 5 0 R /P2 6 0 R >> >>"
    extra = [stream(hatch, b"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                           b"/XStep 10 /YStep 10 /Resources << >>"),
             stream(dots, b"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 12] "
                          b"/XStep 12 /YStep 12 /Resources << >>")]
    pagesPdf([content], path, resources, extra)


def finePatternPdf(path):
    """A pattern of a half-point cell over the whole page: far more cells than
    are worth drawing one by one."""
    cell = b"0 0.4 0 rg 0 0 0.25 0.25 re f"
    content = b"/Pattern cs /P1 scn 0 0 400 300 re f"
    extra = [stream(cell, b"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.5 0.5] "
                          b"/XStep 0.5 /YStep 0.5 /Resources << >>")]
    pagesPdf([content], path, b"<< /Pattern << /P1 5 0 R >> >>", extra)


def slantedPdf(path):
    """Text whose matrix slants it (a synthetic oblique), beside upright text."""
    content = (b"BT /F1 24 Tf 20 240 Td (Upright Helvetica) Tj ET "
               b"BT /F1 24 Tf 1 0 0.33 1 20 180 Tm (Slanted Helvetica) Tj ET "
               b"BT /F2 24 Tf 1 0 0.25 1 20 120 Tm (Slanted Times, office) Tj ET "
               b"BT /F2 24 Tf 20 60 Td (Upright Times) Tj ET")
    pagesPdf([content], path, b"<< /Font << /F1 5 0 R /F2 6 0 R >> >>",
             [b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
              b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"])


def texNamesPdf(path):
    """Lines in fonts named as TeX and the older URW releases name them, not
    embedded: the reader substitutes its own faces, the converter maps the
    names onto the font list."""
    names = ["CMR10", "CMBX10", "CMTI10", "CMSS10", "CMTT10", "NimbusRomNo9L-Regu", "NimbusSanL-Bold",
             "NimbusMonL-ReguObli"]
    content = b" ".join(f"BT /F{i} 16 Tf 20 {270 - 32 * i} Td (office file {name}) Tj ET".encode()
                        for i, name in enumerate(names))
    fonts = " ".join(f"/F{i} {5 + i} 0 R" for i in range(len(names)))
    pagesPdf([content], path, f"<< /Font << {fonts} >> >>".encode(),
             [f"<< /Type /Font /Subtype /Type1 /BaseFont /{name} >>".encode() for name in names])


def warningPages(path, count=10):
    """Pages that each draw a half-transparent square: one warning a page."""
    pages = [f"0.2 0.4 0.8 rg /Half gs {20 + 30 * p} 40 100 100 re f".encode() for p in range(count)]
    pagesPdf(pages, path, b"<< /ExtGState << /Half << /ca 0.5 >> >> >>")


# Lines with the common ligatures, set by gnuplot's cairo terminal (which
# shapes with harfbuzz, so that the ligature glyphs carry their characters)
# in Nimbus and Latin Modern faces, on a Letter page with bars filled by a
# hatch pattern.
LIGATURES_PLOT = """set terminal pdfcairo size 8.5in,11in font "Nimbus Sans,12"
set output '{out}'
unset border; unset tics; unset key
set xrange [0:10]; set yrange [0:10]
set label 1 "office file fluffy affine baffle" at 1,9.5 font "Nimbus Roman,20"
set label 2 "office file fluffy affine baffle" at 1,8.8 font "Nimbus Sans,20"
set label 3 "office file fluffy affine baffle" at 1,8.1 font "Nimbus Mono PS,20"
set label 4 "office file fluffy affine baffle" at 1,7.4 font "Latin Modern Roman,20"
set label 5 "office file fluffy affine baffle" at 1,6.7 font "Latin Modern Sans,20"
set label 6 "office file fluffy affine baffle" at 1,6.0 font "Latin Modern Roman:Italic,20"
set style fill pattern 4 border
plot '-' with boxes lc rgb "blue"
2 3
5 2
8 4
e
"""


STRUCTURES_SVG = """<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" width="400" height="300" viewBox="0 0 400 300">
<use id="early wheel" xlink:href="#wheel" transform="translate(0,-120)"/>
<g id="base" inkscape:groupmode="layer" inkscape:label="Base plate">
  <rect id="plate" x="10" y="10" width="380" height="280" fill="#eef"><title>The plate</title></rect>
  <a href="https://example.org/parts#7" target="_blank" xlink:title="Part 7">
    <title>Open part 7</title>
    <circle cx="100" cy="100" r="40" fill="orange"/>
    <text x="70" y="160" font-family="Helvetica" font-size="14">Part 7</text>
  </a>
  <a xlink:href="#plate" id="to plate"><rect x="200" y="60" width="60" height="40" fill="green"/></a>
  <a href="#9lives"><rect x="300" y="60" width="60" height="40" fill="teal"/></a>
  <text x="20" y="280" font-family="Helvetica" font-size="12">see <a href="notes.html"><tspan fill="blue">notes</tspan></a></text>
  <a href="nowhere.html"><rect x="0" y="0" width="0" height="0"/></a>
</g>
<g id="labels" inkscape:groupmode="layer" inkscape:label="Labels">
  <g id="wheel" inkscape:label="Wheel">
    <circle cx="300" cy="200" r="30" fill="navy"/>
    <circle id="hub" cx="300" cy="200" r="8" fill="silver"/>
  </g>
  <use id="9lives" href="#wheel" transform="translate(-100,0)"/>
  <g inkscape:groupmode="layer" inkscape:label="Nested"><path id="twin" d="M20 240 h40 v20 h-40 z" fill="red"/></g>
  <path id="twin" d="M80 240 h40 v20 h-40 z" fill="red"/>
</g>
</svg>
"""


def structuresPdf(path):
    """Two pages; the first with two optional-content groups, a tagged
    paragraph, a URI link, a link to the second page and one to itself."""
    content = (b"/OC /W BDC 0 0 1 rg 20 150 160 120 re f EMC "
               b"/OC /P BDC 1 0 0 RG 6 w 220 80 m 380 260 l S EMC "
               b"/P << /MCID 0 >> BDC 0 0.5 0 rg 20 20 100 60 re f EMC")
    link = "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [{}] {} >>"
    pdf([b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [7 0 R 8 0 R] "
         b"/D << /ON [7 0 R 8 0 R] /Order [7 0 R 8 0 R] >> >> >>",
         b"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
         b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R "
         b"/Resources << /Properties << /W 7 0 R /P 8 0 R >> >> /Annots [9 0 R 10 0 R 11 0 R] >>",
         stream(content),
         b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 6 0 R /Resources << >> >>",
         stream(b"0 0 0 rg 50 50 300 200 re f"),
         b"<< /Type /OCG /Name (Walls) >>",
         b"<< /Type /OCG /Name (Pipes & valves) >>",
         link.format("20 150 180 270", "/A << /S /URI /URI (https://example.org/walls) >>").encode(),
         link.format("220 20 380 80", "/Dest [5 0 R /Fit]").encode(),
         link.format("150 20 200 60", "/Dest [3 0 R /XYZ 0 300 0]").encode()], path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, spec in SVGS.items():
        w, h, body = largeMap() if spec is None else spec
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(SVG_HEAD.format(w=w, h=h) + body + "\n</svg>\n")
    pagesPdf([b"0 0 1 RG 4 w [12 6] 0 d 20 250 m 380 250 l S [2 6] 0 d 20 200 m 380 200 l S "
              b"[12 4 2 4] 0 d 20 150 m 380 150 l S [12 4 2 4 2 4] 0 d 20 100 m 380 100 l S "
              b"[] 0 d 1 0 0 rg 20 20 m 120 80 l 220 20 l h 40 40 m 200 40 l 120 70 l h f*"],
             os.path.join(out, "dashes.pdf"))
    pagesPdf([b"BT /F1 24 Tf 20 250 Td (Helvetica in a PDF) Tj ET BT /F2 18 Tf 0.7 0 0 RG 1 Tr 20 200 Td (Outlined Times) Tj ET"],
             os.path.join(out, "pdf-text.pdf"),
             b"<< /Font << /F1 5 0 R /F2 6 0 R >> >>",
             [b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
              b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"])
    imagePdf(os.path.join(out, "images.pdf"))
    clippedImagePdf(os.path.join(out, "clipped-images.pdf"))
    shadingPdf(os.path.join(out, "shading.pdf"))
    xpsDocument(os.path.join(out, "paths.xps"))
    pagesPdf(vectorPages(3), os.path.join(out, "three-pages.pdf"))
    patternPdf(os.path.join(out, "pattern.pdf"))
    slantedPdf(os.path.join(out, "slanted.pdf"))
    finePatternPdf(os.path.join(out, "fine-pattern.pdf"))
    texNamesPdf(os.path.join(out, "tex-names.pdf"))
    warningPages(os.path.join(out, "ten-pages.pdf"))
    with open(os.path.join(out, "structures.svg"), "w", encoding="utf-8") as f:
        f.write(STRUCTURES_SVG)
    structuresPdf(os.path.join(out, "structures.pdf"))
    with open(os.path.join(out, "external-image.svg"), "w") as f:
        f.write(SVG_HEAD.format(w=200, h=100) + '<rect x="10" y="10" width="80" height="80" fill="teal"/>\n'
                '<image x="110" y="10" width="80" height="80" href="picture.png"/>\n</svg>\n')

    # Bad input.
    bad = os.path.join(out, "bad")
    os.makedirs(bad, exist_ok=True)
    pagesPdf([b""], os.path.join(bad, "empty-page.pdf"))
    with open(os.path.join(out, "dashes.pdf"), "rb") as f:
        whole = f.read()
    with open(os.path.join(bad, "truncated.pdf"), "wb") as f:
        f.write(whole[: len(whole) * 2 // 3])
    with open(os.path.join(bad, "broken.pdf"), "wb") as f:
        f.write(b"%PDF-1.4\nthis is not a PDF body at all\n%%EOF\n")
    with open(os.path.join(bad, "not-well-formed.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="5" height="5"</svg>\n')
    if shutil.which("mutool"):
        subprocess.run(["mutool", "clean", "-E", "aes-128", "-U", "secret", "-O", "owner",
                        os.path.join(out, "dashes.pdf"), os.path.join(bad, "encrypted.pdf")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # Plots from Debian's plotting tools, when installed.
    if shutil.which("gnuplot"):
        subprocess.run(["gnuplot", "-e", f"set terminal pdfcairo size 5in,3.5in; set output '{out}/gnuplot.pdf'; "
                        "set grid; set key left; plot [-6:6] sin(x) with lines lw 2, cos(x)*x/4 with points, "
                        "x**2/20 with linespoints dt 2"], check=False, stderr=subprocess.DEVNULL)
        subprocess.run(["gnuplot"], input=LIGATURES_PLOT.format(out=os.path.join(out, "ligatures.pdf")), text=True,
                       check=False, stderr=subprocess.DEVNULL)
    try:
        import matplotlib
        matplotlib.use("pdf")
        import matplotlib.pyplot as plt
        fig, ax = plt.subplots(figsize=(5, 3.5))
        xs = [i / 10 for i in range(-60, 61)]
        ax.plot(xs, [x * x / 20 for x in xs], "--", label="parabola")
        ax.bar([-4, -2, 0, 2, 4], [1, 3, 2, 4, 1], color="tab:orange", alpha=0.8)
        ax.set_title("matplotlib")
        ax.legend()
        fig.savefig(os.path.join(out, "matplotlib.pdf"), metadata={"CreationDate": None, "Producer": None})
    except ImportError:
        pass


if __name__ == "__main__":
    main()
