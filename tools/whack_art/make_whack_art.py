#!/usr/bin/env python3
"""Writes the pictures of the whack game into assets/art/whack/.

  conejo01.svg, conejo02.svg  two rabbits, sheets of 10 frames of 384 x 286 in
                              two rows of five (a texture stays under 4096 pixels):
                              1 the empty hole, 2-5 rising, 5 up with raised
                              paws, 6 up blinking, 7-10 ducking
  mascara.svg                 the figure's mask: the hole and the room above it
  cartel.svg                  the sign: a chalkboard on a post, foot at the
                              bottom centre
  fondo.svg, escenario.svg    the sky and the meadow (1280 x 720)
  sol.svg, nube1..4.svg       the sun and the clouds of the sky, each its own
                              picture so that a stretched sky keeps them round

Run it from the repository root; it overwrites its own output only.
"""
import math
import os

OUT = os.path.join("assets", "art", "whack")
FW, FH = 384, 286           # frame size
COLS = 5                    # frames per row of a sheet
CX = FW / 2                 # the hole's centre line
HOLE_Y = 232                # centre of the opening
HOLE_RX, HOLE_RY = 104, 24  # the opening
MOUND_Y, MOUND_RX, MOUND_RY = 242, 158, 40

# The rabbit is drawn this much larger than its pose below, grown from the
# foot of its body (BASE_Y), so that it fills the hole's opening; its ears'
# tips at the top reach 156 above the opening's centre.
RABBIT_SCALE = 1.6
BASE_Y = 250

# How far below its top position the rabbit stands in frames 1..10 (at its
# unscaled size: the offsets grow with it), and its pose.
FRAMES = [
    (120, "down"), (70, "down"), (44, "down"), (18, "down"), (0, "up"),
    (0, "blink"), (14, "down"), (40, "down"), (66, "down"), (92, "down"),
]

RABBITS = {
    "conejo01": dict(fur="#fff6ea", shade="#eadcc8", line="#a88d74", inner="#ff8fb1",
                     muzzle="#ffffff", nose="#f25c54", cheek="#ffb3c7"),
    "conejo02": dict(fur="#c99a6b", shade="#b0814f", line="#6f4a28", inner="#f7b58f",
                     muzzle="#f6e6cf", nose="#8a4a3a", cheek="#e79b7d"),
}


def ellipse(cx, cy, rx, ry, fill, stroke=None, sw=0, extra=""):
    s = f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{sw}"'
    return s + f"{extra}/>"


def rabbit(c, pose):
    """The rabbit at its top position, in frame coordinates."""
    p = []
    hx, hy = CX, 200  # head centre
    # Body (mostly below the rim).
    p.append(ellipse(hx, 250, 34, 36, c["fur"], c["line"], 4))
    p.append(ellipse(hx, 256, 20, 22, c["muzzle"], None, 0, ' opacity="0.8"'))
    # Ears.
    for side in (-1, 1):
        ex, ey = hx + side * 12, 160
        rot = side * 12
        p.append(f'<g transform="rotate({rot} {ex} {ey + 16})">'
                 + ellipse(ex, ey, 9, 19, c["fur"], c["line"], 4)
                 + ellipse(ex, ey + 2, 4, 13, c["inner"]) + "</g>")
    # Arms: raised to hold the sign up, or down at the sides.
    for side in (-1, 1):
        if pose in ("up", "blink"):
            sx, sy = hx + side * 26, 222
            px, py = hx + side * 40, 176
            p.append(f'<path d="M{sx:.1f},{sy} Q{hx + side * 46:.1f},{sy - 18} {px:.1f},{py}" fill="none" '
                     f'stroke="{c["line"]}" stroke-width="17" stroke-linecap="round"/>')
            p.append(f'<path d="M{sx:.1f},{sy} Q{hx + side * 46:.1f},{sy - 18} {px:.1f},{py}" fill="none" '
                     f'stroke="{c["fur"]}" stroke-width="10" stroke-linecap="round"/>')
            p.append(ellipse(px, py - 2, 9, 8, c["fur"], c["line"], 3.5))
        else:
            p.append(ellipse(hx + side * 30, 236, 9, 14, c["fur"], c["line"], 3.5))
    # Head.
    p.append(ellipse(hx, hy, 28, 25, c["fur"], c["line"], 4))
    p.append(ellipse(hx + 9, hy + 9, 17, 11, c["shade"], None, 0, ' opacity="0.45"'))
    p.append(ellipse(hx - 10, hy - 10, 9, 5, "#ffffff", None, 0, ' opacity="0.55"'))
    # Cheeks, muzzle, nose, mouth.
    for side in (-1, 1):
        p.append(ellipse(hx + side * 17, hy + 7, 6, 4, c["cheek"], None, 0, ' opacity="0.8"'))
    p.append(ellipse(hx - 6, hy + 9, 8, 6, c["muzzle"]))
    p.append(ellipse(hx + 6, hy + 9, 8, 6, c["muzzle"]))
    p.append(ellipse(hx, hy + 4, 4.5, 3.2, c["nose"]))
    p.append(f'<path d="M{hx - 5},{hy + 11} Q{hx},{hy + 16} {hx + 5},{hy + 11}" fill="none" '
             f'stroke="{c["line"]}" stroke-width="2" stroke-linecap="round"/>')
    # Eyes: open with a glint, or closed happy arcs.
    for side in (-1, 1):
        ex, ey = hx + side * 10, hy - 5
        if pose == "blink":
            p.append(f'<path d="M{ex - 5},{ey + 1} Q{ex},{ey - 5} {ex + 5},{ey + 1}" fill="none" '
                     f'stroke="#2a1d17" stroke-width="3" stroke-linecap="round"/>')
        else:
            p.append(ellipse(ex, ey, 4.6, 6, "#2a1d17"))
            p.append(ellipse(ex - 1.5, ey - 2.5, 1.8, 2, "#ffffff"))
    return "".join(p)


def hole_back():
    """The dirt mound and the dark opening, drawn behind the rabbit."""
    p = []
    p.append(ellipse(CX, MOUND_Y + 6, MOUND_RX + 4, MOUND_RY, "#000000", None, 0, ' opacity="0.12"'))
    p.append(ellipse(CX, MOUND_Y, MOUND_RX, MOUND_RY, "#a8692f", "#6e3f1c", 4))
    p.append(ellipse(CX - 30, MOUND_Y - 22, 70, 10, "#c98a4b", None, 0, ' opacity="0.7"'))
    p.append(ellipse(CX, HOLE_Y, HOLE_RX, HOLE_RY, "#3b2414", "#5c3518", 4))
    p.append(ellipse(CX, HOLE_Y + 6, HOLE_RX - 14, HOLE_RY - 9, "#22140b"))
    return "".join(p)


def hole_front():
    """The front lip of the hole, over the rabbit's body; grass tufts at the sides."""
    p = []
    # The lower half of the mound in front of the opening.
    p.append(f'<path d="M{CX - HOLE_RX - 3},{HOLE_Y} A{HOLE_RX + 3},{HOLE_RY + 3} 0 0 0 {CX + HOLE_RX + 3},{HOLE_Y} '
             f'L{CX + MOUND_RX - 10},{HOLE_Y + 10} A{MOUND_RX - 8},{MOUND_RY - 2} 0 0 1 {CX - MOUND_RX + 10},{HOLE_Y + 10} Z" '
             f'fill="#a8692f"/>')
    p.append(f'<path d="M{CX - HOLE_RX},{HOLE_Y} A{HOLE_RX},{HOLE_RY} 0 0 0 {CX + HOLE_RX},{HOLE_Y}" fill="none" '
             f'stroke="#c98a4b" stroke-width="7" stroke-linecap="round"/>')
    p.append(f'<path d="M{CX - HOLE_RX},{HOLE_Y} A{HOLE_RX},{HOLE_RY} 0 0 0 {CX + HOLE_RX},{HOLE_Y}" fill="none" '
             f'stroke="#6e3f1c" stroke-width="2.5" transform="translate(0 4)" opacity="0.6"/>')
    p.append(f'<path d="M{CX - MOUND_RX},{MOUND_Y} A{MOUND_RX},{MOUND_RY} 0 0 0 {CX + MOUND_RX},{MOUND_Y}" fill="none" '
             f'stroke="#6e3f1c" stroke-width="4"/>')
    for gx, gy, s in ((CX - 150, 262, 1), (CX + 146, 258, -1), (CX - 60, 283, 1), (CX + 70, 282, -1)):
        blades = []
        for k, (dx, h) in enumerate(((-8, 16), (0, 24), (8, 15))):
            blades.append(f'M{gx + dx - 4},{gy} Q{gx + dx + s * 2},{gy - h} {gx + dx + 4},{gy} Z')
        p.append(f'<path d="{" ".join(blades)}" fill="#6cbf4b" stroke="#3f8a2e" stroke-width="2" '
                 f'stroke-linejoin="round"/>')
    return "".join(p)


def specks(dy, frame):
    """A little dirt thrown up as the rabbit pops out and ducks."""
    if frame not in (2, 3, 9):
        return ""
    p = []
    pts = ((-70, -28), (-44, -44), (52, -38), (78, -22), (-12, -52), (28, -50))
    lift = {2: 0.6, 3: 1.0, 9: 0.8}[frame]
    for k, (dx, up) in enumerate(pts):
        p.append(ellipse(CX + dx * (0.8 + 0.2 * lift), HOLE_Y + up * lift, 4 - (k % 2), 3.5 - (k % 2),
                         "#8a5426", "#5c3518", 1.5))
    return "".join(p)


def rabbit_sheet(name, c):
    clip = (f'<clipPath id="above"><path d="M0,0 H{FW} V{HOLE_Y} H{CX + HOLE_RX} '
            f'A{HOLE_RX},{HOLE_RY} 0 0 1 {CX - HOLE_RX},{HOLE_Y} H0 Z"/></clipPath>')
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{FW * COLS}" height="{FH * 2}" '
             f'viewBox="0 0 {FW * COLS} {FH * 2}">',
             f"<defs>{clip}</defs>"]
    for i, (dy, pose) in enumerate(FRAMES):
        frame = i + 1
        body = rabbit(c, pose)
        parts.append(f'<g transform="translate({(i % COLS) * FW},{(i // COLS) * FH})">')
        parts.append(hole_back())
        grow = (f"translate({CX} {BASE_Y + dy * RABBIT_SCALE}) scale({RABBIT_SCALE}) "
                f"translate({-CX} {-BASE_Y})")
        parts.append(f'<g clip-path="url(#above)"><g transform="{grow}">{body}</g></g>')
        parts.append(hole_front())
        parts.append(specks(dy, frame))
        parts.append("</g>")
    parts.append("</svg>")
    write(name + ".svg", "\n".join(parts))


def mask():
    """White where the figure may show: the room above the hole and the mound."""
    room = (f'<path d="M{CX - 150},{HOLE_Y} V40 Q{CX - 150},8 {CX - 110},8 H{CX + 110} Q{CX + 150},8 {CX + 150},40 '
            f'V{HOLE_Y} Z" fill="#ffffff"/>')
    mound = ellipse(CX, MOUND_Y + 4, MOUND_RX + 6, MOUND_RY + 6, "#ffffff")
    grass = f'<rect x="{CX - MOUND_RX - 6}" y="{HOLE_Y}" width="{2 * MOUND_RX + 12}" height="{FH - HOLE_Y}" fill="#ffffff"/>'
    write("mascara.svg", f'<svg xmlns="http://www.w3.org/2000/svg" width="{FW}" height="{FH}" viewBox="0 0 {FW} {FH}">'
          f"{room}{mound}{grass}</svg>")


def cartel():
    """A chalkboard on a wooden post. The foot is the bottom centre (150, 200);
    the writing area is centred 127 units above it."""
    W, H = 300, 200
    p = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">']
    p.append('<rect x="138" y="110" width="24" height="90" rx="5" fill="#b8763e" stroke="#7a4a22" stroke-width="4"/>')
    p.append('<rect x="144" y="118" width="6" height="76" rx="3" fill="#d69a5d" opacity="0.7"/>')
    p.append('<rect x="10" y="16" width="280" height="118" rx="16" fill="#b8763e" stroke="#7a4a22" stroke-width="5"/>')
    p.append('<rect x="16" y="20" width="268" height="10" rx="5" fill="#d69a5d" opacity="0.8"/>')
    p.append('<rect x="24" y="30" width="252" height="90" rx="9" fill="#2b2d33" stroke="#5c3a1e" stroke-width="3"/>')
    p.append('<path d="M34,42 Q60,36 96,40" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round" opacity="0.12"/>')
    for x in (22, 278):
        p.append(f'<circle cx="{x}" cy="126" r="4" fill="#7a4a22"/>')
    p.append("</svg>")
    write("cartel.svg", "".join(p))


# The clouds of the sky: centre and size.
CLOUDS = ((420, 80, 1.0), (760, 150, 0.75), (250, 190, 0.6), (1180, 230, 0.65))
CLOUD_BLOBS = [(-50, 8, 36, 24), (-10, -8, 42, 32), (38, 4, 34, 24), (0, 14, 70, 20)]
SUN = (1050, 96)


def fondo():
    """The sky: gradient and far hills. The sun and the clouds are pictures of
    their own (sol.svg, nube1..4.svg), so that a sky stretched across a wide
    screen keeps them round; the game places them at their centres here."""
    p = ['<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720" viewBox="0 0 1280 720">',
         '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#8fd3ff"/><stop offset="1" stop-color="#e8f7ff"/></linearGradient></defs>',
         '<rect width="1280" height="720" fill="url(#sky)"/>']
    p.append('<path d="M0,300 Q160,200 340,262 T700,244 T1040,232 T1280,250 V720 H0 Z" fill="#a9d99a"/>')
    p.append('<path d="M0,330 Q220,262 460,300 T900,286 T1280,300 V720 H0 Z" fill="#8ccd72"/>')
    p.append("</svg>")
    write("fondo.svg", "".join(p))


def sky_pieces():
    """The sun and the four clouds, each centred on its place in the sky."""
    sx, sy = SUN
    write("sol.svg", "".join([
        f'<svg xmlns="http://www.w3.org/2000/svg" width="220" height="220" viewBox="{sx - 110} {sy - 110} 220 220">',
        '<defs><radialGradient id="sun"><stop offset="0" stop-color="#fff3b0"/><stop offset="0.55" stop-color="#ffe066"/>'
        '<stop offset="1" stop-color="#ffd93d" stop-opacity="0"/></radialGradient></defs>',
        f'<circle cx="{sx}" cy="{sy}" r="110" fill="url(#sun)" opacity="0.8"/>',
        f'<circle cx="{sx}" cy="{sy}" r="46" fill="#ffe066" stroke="#f7a531" stroke-width="4"/>',
        "</svg>"]))
    for k, (cx, cy, s) in enumerate(CLOUDS, start=1):
        hw, hh = math.ceil(90 * s), math.ceil(42 * s)
        g = "".join(ellipse(cx + dx * s, cy + dy * s, rx * s, ry * s, "#ffffff") for dx, dy, rx, ry in CLOUD_BLOBS)
        write(f"nube{k}.svg", f'<svg xmlns="http://www.w3.org/2000/svg" width="{2 * hw}" height="{2 * hh}" '
              f'viewBox="{cx - hw} {cy - hh} {2 * hw} {2 * hh}"><g opacity="0.95">{g}</g></svg>')


def escenario():
    """The meadow in front: three soft terraces for the three rows of holes, a
    fence at the back, bushes and flowers at the edges (the middle stays calm)."""
    p = ['<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720" viewBox="0 0 1280 720">',
         '<defs><linearGradient id="g1" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#8fd46c"/>'
         '<stop offset="1" stop-color="#7cc95a"/></linearGradient>'
         '<linearGradient id="g2" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#7cc95a"/>'
         '<stop offset="1" stop-color="#66b548"/></linearGradient>'
         '<linearGradient id="g3" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#68b84a"/>'
         '<stop offset="1" stop-color="#4e9e3a"/></linearGradient></defs>']
    # The fence along the back.
    posts = []
    for k in range(0, 27):
        x = 10 + k * 50
        y = 236 + 10 * math.sin(k * 0.55)
        posts.append(f'<rect x="{x}" y="{y - 34:.1f}" width="12" height="44" rx="4" fill="#d9a066" stroke="#8a5a2b" stroke-width="3"/>')
    p.append('<path d="M0,222 Q320,206 640,218 T1280,214" fill="none" stroke="#8a5a2b" stroke-width="9" stroke-linecap="round"/>')
    p.append('<path d="M0,222 Q320,206 640,218 T1280,214" fill="none" stroke="#d9a066" stroke-width="5" stroke-linecap="round"/>')
    p.append("".join(posts))
    p.append('<path d="M0,250 Q300,222 640,236 T1280,238 V720 H0 Z" fill="url(#g1)" stroke="#5f9f45" stroke-width="4"/>')
    p.append('<path d="M0,392 Q340,356 640,372 T1280,380 V720 H0 Z" fill="url(#g2)" stroke="#4f8f3a" stroke-width="4"/>')
    p.append('<path d="M0,548 Q330,520 640,534 T1280,540 V720 H0 Z" fill="url(#g3)" stroke="#3f7f2e" stroke-width="4"/>')
    # Bushes at both far edges.
    for bx, by, s in ((40, 300, 1.0), (1240, 310, 1.0), (30, 470, 0.8), (1250, 470, 0.8)):
        g = "".join(ellipse(bx + dx * s, by + dy * s, r * s, r * 0.85 * s, "#4e9e3a", "#2f6e25", 4)
                    for dx, dy, r in ((-34, 10, 40), (30, 8, 42), (0, -18, 46)))
        g += ellipse(bx - 12 * s, by - 30 * s, 16 * s, 9 * s, "#7cc95a", None, 0, ' opacity="0.7"')
        p.append(g)
    # Flowers, away from the middle.
    flowers = ((110, 360, "#ffd93d"), (190, 520, "#ff8fb1"), (1090, 352, "#ffffff"), (1170, 520, "#ffd93d"),
               (70, 640, "#ff8fb1"), (1210, 650, "#ffffff"), (300, 690, "#ffd93d"), (980, 690, "#ff8fb1"),
               (620, 300, "#ffffff"), (420, 470, "#ffd93d"), (870, 468, "#ffffff"))
    for fx, fy, col in flowers:
        petals = "".join(ellipse(fx + 7 * math.cos(a), fy + 7 * math.sin(a), 5, 5, col, "#c7a27a", 1.5)
                         for a in [k * math.pi * 2 / 5 for k in range(5)])
        p.append(f'<path d="M{fx},{fy + 6} V{fy + 20}" stroke="#3f8a2e" stroke-width="3"/>' + petals
                 + ellipse(fx, fy, 4, 4, "#f7a531"))
    # Grass strokes on the terraces.
    for k in range(40):
        gx = (k * 137) % 1280
        gy = 280 + (k * 71) % 420
        p.append(f'<path d="M{gx},{gy} q3,-10 6,0 M{gx + 8},{gy} q3,-8 6,0" fill="none" stroke="#3f8a2e" '
                 f'stroke-width="2" opacity="0.5" stroke-linecap="round"/>')
    p.append("</svg>")
    write("escenario.svg", "".join(p))


def write(name, text):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "w") as f:
        f.write(text + "\n")


if __name__ == "__main__":
    for n, c in RABBITS.items():
        rabbit_sheet(n, c)
    mask()
    cartel()
    fondo()
    sky_pieces()
    escenario()
