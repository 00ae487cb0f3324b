#!/usr/bin/env python3
"""Writes the pictures of the hurdle race (assets/art/saltos/*.svg).

    tools/saltos_art/make_saltos_art.py [SOURCE_DIR]

Lanes are told apart by colour and by a mark: lane 1 a circle, lane 2 a
square, lane 3 a triangle. The same mark sits on the lane's hurdle, behind its
sum on the track and on its answer button.
"""
import math
import os
import sys

GREEN, GREEN_D = "#2fb82f", "#1c7a1c"
BLUE, BLUE_D = "#2a86f0", "#1757a8"
RED, RED_D = "#d93a32", "#8f201b"
LANES = [(GREEN, GREEN_D, "circle"), (BLUE, BLUE_D, "square"), (RED, RED_D, "triangle")]
# The answer buttons' faces: the lanes' hues, deep enough that their white
# labels read at 4.5:1.
BUTTON_FACES = [("#1f801f", "#155a15"), ("#1a66c4", "#114488"), ("#b02a24", "#7a1a15")]


def svg(w, h, body, defs=""):
    d = "<defs>%s</defs>" % defs if defs else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n%s\n</svg>\n'
            % (w, h, w, h, d, body))


def mark(kind, cx, cy, r, fill, stroke, sw=3):
    if kind == "circle":
        return '<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="%g"/>' % (cx, cy, r, fill, stroke, sw)
    if kind == "square":
        s = r * 0.9
        return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" stroke="%s" stroke-width="%g"/>'
                % (cx - s, cy - s, 2 * s, 2 * s, r * 0.18, fill, stroke, sw))
    pts = [(cx, cy - r * 1.05), (cx + r * 1.05, cy + r * 0.8), (cx - r * 1.05, cy + r * 0.8)]
    return ('<path d="M%g %g L%g %g L%g %g Z" fill="%s" stroke="%s" stroke-width="%g" stroke-linejoin="round"/>'
            % (pts[0] + pts[1] + pts[2] + (fill, stroke, sw)))


def fondo():
    # Sky, far hills and trees, the grass, and the running track with its
    # three lanes (white lines at y 222, 346, 470 and 596). Every shape repeats
    # every 1280 units so that two copies side by side join without a seam.
    W = 1280
    defs = ('<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#8fd3ff"/>'
            '<stop offset="1" stop-color="#e8f7ff"/></linearGradient>'
            '<linearGradient id="trk" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#e88a5c"/>'
            '<stop offset="1" stop-color="#d9704a"/></linearGradient>')
    b = ['<rect width="1280" height="720" fill="url(#sky)"/>']

    # A hill's outline runs on past both edges (it repeats every W units), so
    # that its stroke never turns down an edge where two copies meet.
    def wave(base, amps, fill, stroke):
        pts = []
        for i in range(-16, W + 17, 16):
            y = base + sum(a * math.sin(2 * math.pi * (k * i / W) + ph) for k, a, ph in amps)
            pts.append("%d %.1f" % (i, y))
        return ('<path d="M-16 724 L%s L1296 724 Z" fill="%s" stroke="%s" stroke-width="4" stroke-linejoin="round"/>'
                % (" L".join(pts), fill, stroke))
    # Clouds.
    for cx, cy, s in ((180, 70, 1.0), (620, 50, 0.8), (1010, 95, 1.1)):
        b.append('<g transform="translate(%g %g) scale(%g)" fill="#ffffff" opacity="0.95">'
                 '<ellipse cx="0" cy="0" rx="60" ry="24"/><ellipse cx="-30" cy="-12" rx="32" ry="24"/>'
                 '<ellipse cx="22" cy="-20" rx="36" ry="28"/></g>' % (cx, cy, s))
    b.append(wave(150, [(2, 22, 0.3), (3, 10, 1.2)], "#a7dc8a", "#7cc95a"))
    # Trees on the far hill.
    for i, x in enumerate(range(40, W, 160)):
        y = 150 + 22 * math.sin(2 * math.pi * 2 * x / W + 0.3) + 10 * math.sin(2 * math.pi * 3 * x / W + 1.2)
        h = 46 + (i % 3) * 10
        b.append('<rect x="%g" y="%g" width="10" height="%g" rx="3" fill="#b8763e" stroke="#7d4f27" stroke-width="3"/>'
                 % (x - 5, y - h * 0.4, h * 0.5))
        b.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="#4e9e3a" stroke="#356e27" stroke-width="4"/>'
                 % (x, y - h * 0.55, h * 0.42, h * 0.5))
    b.append(wave(196, [(4, 5, 0.0), (1, 4, 0.7)], "#7cc95a", "#4e9e3a"))
    # The track.
    b.append('<rect x="-4" y="216" width="1288" height="388" fill="url(#trk)" stroke="#a9502f" stroke-width="5"/>')
    for y in (222, 346, 470, 596):
        b.append('<rect x="-2" y="%d" width="1284" height="7" fill="#fff6ea"/>' % (y - 3))
    # Soft wear on the lanes.
    for y in (284, 408, 532):
        b.append('<rect x="-2" y="%d" width="1284" height="14" fill="#c85f3b" opacity="0.25"/>' % (y + 20))
    # Grass in front and the low wall of the stands.
    b.append('<rect x="-2" y="604" width="1284" height="120" fill="#7cc95a"/>')
    b.append('<rect x="-2" y="604" width="1284" height="10" fill="#4e9e3a"/>')
    for x in range(10, W, 80):
        b.append('<path d="M%d 660 q6 -16 12 0 q6 -12 12 0" fill="none" stroke="#4e9e3a" stroke-width="4" '
                 'stroke-linecap="round"/>' % x)
    return svg(1280, 720, "\n".join(b), defs)


def salida():
    # The start line across the three lanes: a white strip with a checkered edge.
    b = ['<rect x="2" y="2" width="36" height="376" rx="6" fill="#ffffff" stroke="#c8b8a8" stroke-width="3"/>']
    for i in range(0, 376, 16):
        b.append('<rect x="22" y="%d" width="14" height="8" fill="#3a3350"/>' % (i + 4))
        b.append('<rect x="4" y="%d" width="14" height="8" fill="#3a3350"/>' % (i + 12) if i + 20 < 376 else "")
    return svg(40, 380, "\n".join(b))


def meta01():
    # The front post of the finish, standing on the front grass.
    b = ['<rect x="8" y="20" width="28" height="476" rx="10" fill="#ffffff" stroke="#8a7d9c" stroke-width="5"/>']
    for y in range(40, 480, 60):
        b.append('<rect x="10" y="%d" width="24" height="28" fill="#f25c54"/>' % y)
    b.append('<circle cx="22" cy="18" r="15" fill="#ffd93d" stroke="#b08a10" stroke-width="4"/>')
    return svg(44, 500, "\n".join(b))


def meta02():
    # The finish banner: a checkered flag flying high above the line.
    W, H = 320, 84
    b = ['<path d="M6 10 Q160 -2 314 10 L314 74 Q160 86 6 74 Z" fill="#ffffff" stroke="#3a3350" stroke-width="5"/>']
    clip = '<clipPath id="m2"><path d="M6 10 Q160 -2 314 10 L314 74 Q160 86 6 74 Z"/></clipPath>'
    sq = []
    for i in range(16):
        for j in range(4):
            if (i + j) % 2 == 0:
                sq.append('<rect x="%d" y="%d" width="20" height="21" fill="#3a3350"/>' % (6 + i * 19.5, j * 21))
    b.append('<g clip-path="url(#m2)">%s</g>' % "".join(sq))
    b.append('<path d="M6 10 Q160 -2 314 10 L314 74 Q160 86 6 74 Z" fill="none" stroke="#3a3350" stroke-width="5"/>')
    return svg(W, H, "\n".join(b), clip)


def figura(n):
    # The sign that carries the target: a dark board (the golden number must
    # stand out), on a short post, in three shapes.
    W, H = 250, 210
    post = '<rect x="114" y="150" width="22" height="58" rx="6" fill="#b8763e" stroke="#7d4f27" stroke-width="4"/>'
    if n == 1:
        board = ('<rect x="8" y="8" width="234" height="150" rx="34" fill="#2e3a78" stroke="#1b2350" stroke-width="6"/>'
                 '<rect x="24" y="20" width="202" height="30" rx="15" fill="#ffffff" opacity="0.12"/>')
    elif n == 2:
        board = ('<path d="M14 20 L236 8 L242 150 L8 160 Z" fill="#6b3f22" stroke="#3f2412" stroke-width="6" '
                 'stroke-linejoin="round"/><path d="M30 60 L220 52 M26 110 L226 102" stroke="#553018" '
                 'stroke-width="5" stroke-linecap="round"/>'
                 '<circle cx="28" cy="32" r="5" fill="#d8c0a0"/><circle cx="222" cy="24" r="5" fill="#d8c0a0"/>')
    else:
        board = ('<path d="M125 6 C190 6 240 22 240 70 C240 120 190 150 125 160 C60 150 10 120 10 70 C10 22 60 6 125 6 Z" '
                 'fill="#1f5e3a" stroke="#113a22" stroke-width="6"/>'
                 '<ellipse cx="100" cy="34" rx="60" ry="12" fill="#ffffff" opacity="0.12"/>')
    return svg(W, H, post + board)


def salto(k):
    # A lane's hurdle: two posts and a striped bar carrying the lane's mark.
    fill, dark, kind = LANES[k - 1]
    W, H = 100, 120
    b = ['<ellipse cx="50" cy="114" rx="44" ry="5" fill="#000000" opacity="0.15"/>',
         '<rect x="10" y="34" width="10" height="80" rx="4" fill="#f4f4f6" stroke="#6e6a80" stroke-width="3"/>',
         '<rect x="80" y="34" width="10" height="80" rx="4" fill="#f4f4f6" stroke="#6e6a80" stroke-width="3"/>',
         '<rect x="4" y="106" width="22" height="8" rx="3" fill="#6e6a80"/>',
         '<rect x="74" y="106" width="22" height="8" rx="3" fill="#6e6a80"/>',
         '<rect x="3" y="20" width="94" height="26" rx="7" fill="#ffffff" stroke="%s" stroke-width="4"/>' % dark]
    for x in (8, 30, 52, 74):
        b.append('<rect x="%d" y="23" width="11" height="20" fill="%s"/>' % (x, fill))
    b.append(mark(kind, 50, 33, 16, fill, dark, 4).replace('fill="%s"' % fill, 'fill="#ffffff"', 0))
    b.append(mark(kind, 50, 33, 12, fill, dark, 3))
    return svg(W, H, "\n".join(b))


def plate(k):
    # The light plate behind a lane's sum on the track, bordered in the lane's
    # colour; the lane's hurdle stands in front of its left end.
    fill, dark, kind = LANES[k - 1]
    W, H = 240, 90
    b = ['<rect x="4" y="4" width="232" height="82" rx="24" fill="#fffdf6" stroke="%s" stroke-width="6"/>' % dark]
    return svg(W, H, "\n".join(b))


def boton(k, on):
    # An answer button in the lane's colour with the lane's mark under the label.
    fill, dark = BUTTON_FACES[k - 1]
    kind = LANES[k - 1][2]
    W, H = 190, 118
    top = fill if not on else dark
    y0 = 4 if not on else 10
    b = ['<rect x="4" y="12" width="182" height="102" rx="30" fill="%s"/>' % dark,
         '<rect x="4" y="%d" width="182" height="%d" rx="30" fill="%s" stroke="%s" stroke-width="5"/>'
         % (y0, 102 - (y0 - 4) - 2 if on else 98, top, dark),
         # the gloss along the top edge, clear of the label
         '<rect x="24" y="%d" width="142" height="10" rx="5" fill="#ffffff" opacity="%s"/>'
         % (y0 + 6, "0.25" if not on else "0.12"),
         mark(kind, 95, y0 + 82, 14, "#ffffff", dark, 3)]
    return svg(W, H, "\n".join(b))


def countdown(n):
    W = H = 240
    colours = {3: ("#f25c54", "#a8322c"), 2: ("#f7a531", "#b87410"), 1: ("#ffd93d", "#b08a10"), 0: ("#7cc95a", "#3d7a2a")}
    fill, dark = colours[n]
    b = ['<circle cx="120" cy="120" r="112" fill="%s" stroke="%s" stroke-width="8"/>' % (fill, dark),
         '<ellipse cx="96" cy="62" rx="52" ry="22" fill="#ffffff" opacity="0.3"/>']
    if n:
        b.append('<text x="120" y="178" text-anchor="middle" font-family="Comfortaa" font-weight="bold" '
                 'font-size="170" fill="#ffffff" stroke="%s" stroke-width="7" paint-order="stroke">%d</text>' % (dark, n))
    else:
        # Go: a checkered flag on its pole.
        b.append('<rect x="62" y="44" width="12" height="156" rx="5" fill="#ffffff" stroke="%s" stroke-width="4"/>' % dark)
        sq = []
        for i in range(5):
            for j in range(4):
                if (i + j) % 2 == 0:
                    sq.append('<rect x="%d" y="%d" width="20" height="20" fill="#3a3350"/>' % (74 + i * 20, 50 + j * 20))
        b.append('<path d="M74 50 L174 50 L174 130 L74 130 Z" fill="#ffffff" stroke="%s" stroke-width="5"/>' % dark)
        b.append("".join(sq))
        b.append('<path d="M74 50 L174 50 L174 130 L74 130 Z" fill="none" stroke="%s" stroke-width="5"/>' % dark)
    return svg(W, H, "\n".join(b))


def bhome(on):
    W = H = 120
    fill, dark = ("#9b72cf", "#5f3f8f") if not on else ("#7a52ad", "#4a2f74")
    b = ['<circle cx="60" cy="64" r="52" fill="%s"/>' % dark,
         '<circle cx="60" cy="%d" r="52" fill="%s" stroke="%s" stroke-width="5"/>' % (58 if not on else 63, fill, dark),
         '<g transform="translate(0 %d)">' % (0 if not on else 5),
         '<ellipse cx="46" cy="26" rx="26" ry="10" fill="#ffffff" opacity="0.25"/>',
         '<path d="M30 60 L60 32 L90 60 L82 60 L82 86 L66 86 L66 70 L54 70 L54 86 L38 86 L38 60 Z" fill="#ffffff" '
         'stroke="#ffffff" stroke-width="4" stroke-linejoin="round"/></g>']
    return svg(W, H, "\n".join(b))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", ".."))
    out = os.path.join(root, "assets", "art", "saltos")
    os.makedirs(out, exist_ok=True)
    files = {"fondo": fondo(), "salida": salida(), "meta01": meta01(), "meta02": meta02()}
    for n in (1, 2, 3):
        files["figura%02d" % n] = figura(n)
        files["salto%d" % n] = salto(n)
        files["placa%d" % n] = plate(n)
        files["b%d_off" % n] = boton(n, False)
        files["b%d_on" % n] = boton(n, True)
    for n in (0, 1, 2, 3):
        files[str(n)] = countdown(n)
    files["bhome_off"] = bhome(False)
    files["bhome_on"] = bhome(True)
    for name, text in files.items():
        with open(os.path.join(out, name + ".svg"), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
