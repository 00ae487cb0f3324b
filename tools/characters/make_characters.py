#!/usr/bin/env python3
"""Writes the six standard animal characters: their part pictures (SVG) and
their skeleton files.

    tools/characters/make_characters.py [SOURCE_DIR]

All six share one rig: the same bones, slots, attachment names and
animations. Only the part pictures (and where each picture sits on its bone)
differ. Every part is drawn in one shared "art space" (x right, y down, the
origin between the feet, as the character stands in its setup pose); each
picture's viewBox frames its part in that space, so the picture's centre and
the bone's setup transform give the attachment's place on the bone.

Outputs, under SOURCE_DIR (default: the repository this file lives in):
    assets/art/N/images/*.svg       one picture per part
    assets/skeletons/N/N.json       the skeleton
With --preview DIR it also writes one SVG per character with all its parts
composed in the setup pose (for a quick look, not used by the app).
"""

import argparse
import json
import math
import os
import sys

# ---------------------------------------------------------------- colours


def hex2rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def rgb2hex(c):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in c)


def shade(h, f):
    """Darker (f < 1) or lighter towards white (f > 1) copy of a colour."""
    r, g, b = hex2rgb(h)
    if f <= 1:
        return rgb2hex((r * f, g * f, b * f))
    t = f - 1
    return rgb2hex((r + (255 - r) * t, g + (255 - g) * t, b + (255 - b) * t))


def fmt(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# ---------------------------------------------------------------- smooth shapes


def catmull(points, closed=True, tension=1.0):
    """A smooth path through the points. A point (x, y, 'c') is a corner."""
    pts = [(p[0], p[1], len(p) > 2 and p[2] == "c") for p in points]
    n = len(pts)
    segs = n if closed else n - 1
    d = "M%s %s" % (fmt(pts[0][0]), fmt(pts[0][1]))
    ctrl = []
    for i in range(segs):
        p0 = pts[(i - 1) % n] if (closed or i > 0) else pts[i]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if (closed or i + 2 < n) else p2
        k = tension / 6.0
        c1 = (p1[0], p1[1]) if p1[2] else (p1[0] + (p2[0] - p0[0]) * k, p1[1] + (p2[1] - p0[1]) * k)
        c2 = (p2[0], p2[1]) if p2[2] else (p2[0] - (p3[0] - p1[0]) * k, p2[1] - (p3[1] - p1[1]) * k)
        ctrl += [c1, c2]
        d += " C%s %s %s %s %s %s" % (fmt(c1[0]), fmt(c1[1]), fmt(c2[0]), fmt(c2[1]), fmt(p2[0]), fmt(p2[1]))
    if closed:
        d += " Z"
    return d, [(p[0], p[1]) for p in pts] + ctrl


def fluffy(cx, cy, rx, ry, bumps, depth, rot=0.0, start=0.0):
    """Points of an ellipse with soft bumps along its edge (fur)."""
    pts = []
    n = bumps * 2
    for i in range(n):
        a = start + 2 * math.pi * i / n
        r = 1.0 if i % 2 == 0 else 1.0 - depth
        x, y = rx * r * math.cos(a), ry * r * math.sin(a)
        ca, sa = math.cos(rot), math.sin(rot)
        pts.append((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return pts


def sample_spine(spine, n):
    """n points evenly spread (by parameter) along a smooth curve through spine."""
    d, _ = catmull(spine, closed=False)
    segs = []
    pts = [(p[0], p[1]) for p in spine]
    for i in range(len(pts) - 1):
        p0 = pts[max(i - 1, 0)]
        p1, p2 = pts[i], pts[i + 1]
        p3 = pts[min(i + 2, len(pts) - 1)]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        segs.append((p1, c1, c2, p2))
    out = []
    for k in range(n):
        u = k / (n - 1) * len(segs)
        i = min(int(u), len(segs) - 1)
        t = u - i
        a, b, c, e = segs[i]
        mt = 1 - t
        x = mt ** 3 * a[0] + 3 * mt * mt * t * b[0] + 3 * mt * t * t * c[0] + t ** 3 * e[0]
        y = mt ** 3 * a[1] + 3 * mt * mt * t * b[1] + 3 * mt * t * t * c[1] + t ** 3 * e[1]
        out.append((x, y))
    del d
    return out


def plume(spine, widths, n=18, fluff=0.13):
    """Outline of a furry tail: a band round a smooth spine, half as wide as
    widths (interpolated along it) on each side, with soft tufts along the
    outer side (the right of the direction of travel) and a rounded tip."""
    pts = sample_spine(spine, n)

    def width(k):
        u = k / (n - 1) * (len(widths) - 1)
        i = min(int(u), len(widths) - 2)
        return widths[i] + (widths[i + 1] - widths[i]) * (u - i)

    outer, inner = [], []
    for k, (x, y) in enumerate(pts):
        a = pts[max(k - 1, 0)]
        b = pts[min(k + 1, n - 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(dx, dy) or 1
        nx, ny = -dy / ln, dx / ln
        w = width(k)
        wo = w * (1 - fluff if k % 2 else 1)
        outer.append((x + nx * wo, y + ny * wo))
        inner.append((x - nx * w, y - ny * w))
    # Rounded tip beyond the last spine point.
    (x1, y1), (x0, y0) = pts[-1], pts[-2]
    dx, dy = x1 - x0, y1 - y0
    ln = math.hypot(dx, dy) or 1
    tip = (x1 + dx / ln * width(n - 1) * 0.9, y1 + dy / ln * width(n - 1) * 0.9)
    return outer + [tip] + inner[::-1]


# ---------------------------------------------------------------- pictures


class Part:
    """One picture: SVG elements in art space and the box they cover."""

    def __init__(self, name):
        self.name = name
        self.els = []
        self.defs = []
        self.box = [math.inf, math.inf, -math.inf, -math.inf]
        self._clip = 0

    def extend(self, pts, pad):
        for x, y in pts:
            self.box[0] = min(self.box[0], x - pad)
            self.box[1] = min(self.box[1], y - pad)
            self.box[2] = max(self.box[2], x + pad)
            self.box[3] = max(self.box[3], y + pad)

    def soft(self):
        """The id of a blur that softens highlights and shades."""
        fid = "s%s" % self.name.replace("_", "")
        if not any(('id="%s"' % fid) in d for d in self.defs):
            self.defs.append('<filter id="%s" x="-50%%" y="-50%%" width="200%%" height="200%%">'
                             '<feGaussianBlur stdDeviation="3"/></filter>' % fid)
        return fid

    def clip_id(self, d):
        self._clip += 1
        cid = "c%s%d" % (self.name.replace("_", ""), self._clip)
        self.defs.append('<clipPath id="%s"><path d="%s"/></clipPath>' % (cid, d))
        return cid

    def shape(self, pts, fill, stroke=None, sw=4, hl=None, sh=None, closed=True, tension=1.0, opacity=1.0):
        """A filled smooth shape with an optional highlight and shade clipped to it
        and its outline on top. hl / sh: (cx, cy, rx, ry[, opacity])."""
        d, all_pts = catmull(pts, closed, tension)
        self.extend(all_pts, (sw / 2 + 1) if stroke else 1)
        op = "" if opacity >= 1 else ' opacity="%s"' % fmt(opacity)
        self.els.append('<path d="%s" fill="%s"%s/>' % (d, fill, op))
        if hl or sh:
            cid = self.clip_id(d)
            inner = []
            if sh:
                o = sh[4] if len(sh) > 4 else 0.16
                inner.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="%s" filter="url(#%s)"/>'
                             % (fmt(sh[0]), fmt(sh[1]), fmt(sh[2]), fmt(sh[3]), shade(fill, 0.75), fmt(o * 2),
                                self.soft()))
            if hl:
                o = hl[4] if len(hl) > 4 else 0.35
                inner.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ffffff" opacity="%s" filter="url(#%s)"/>'
                             % (fmt(hl[0]), fmt(hl[1]), fmt(hl[2]), fmt(hl[3]), fmt(min(1, o * 1.3)), self.soft()))
            self.els.append('<g clip-path="url(#%s)">%s</g>' % (cid, "".join(inner)))
        if stroke:
            self.els.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>'
                            % (d, stroke, fmt(sw)))
        return d

    def ellipse(self, cx, cy, rx, ry, fill, stroke=None, sw=4, hl=None, sh=None, opacity=1.0):
        pts = [(cx + rx * math.cos(a), cy + ry * math.sin(a)) for a in [i * math.pi / 4 for i in range(8)]]
        pad = (sw / 2 + 1) if stroke else 1
        self.extend([(cx - rx, cy - ry), (cx + rx, cy + ry)], pad)
        d = "M%s %s a%s %s 0 1 0 %s 0 a%s %s 0 1 0 %s 0 Z" % (
            fmt(cx - rx), fmt(cy), fmt(rx), fmt(ry), fmt(2 * rx), fmt(rx), fmt(ry), fmt(-2 * rx))
        op = "" if opacity >= 1 else ' opacity="%s"' % fmt(opacity)
        self.els.append('<path d="%s" fill="%s"%s/>' % (d, fill, op))
        if hl or sh:
            cid = self.clip_id(d)
            inner = []
            if sh:
                o = sh[4] if len(sh) > 4 else 0.16
                inner.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="%s" filter="url(#%s)"/>'
                             % (fmt(sh[0]), fmt(sh[1]), fmt(sh[2]), fmt(sh[3]), shade(fill, 0.75), fmt(o * 2),
                                self.soft()))
            if hl:
                o = hl[4] if len(hl) > 4 else 0.35
                inner.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ffffff" opacity="%s" filter="url(#%s)"/>'
                             % (fmt(hl[0]), fmt(hl[1]), fmt(hl[2]), fmt(hl[3]), fmt(min(1, o * 1.3)), self.soft()))
            self.els.append('<g clip-path="url(#%s)">%s</g>' % (cid, "".join(inner)))
        if stroke:
            self.els.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s"/>' % (d, stroke, fmt(sw)))
        del pts

    def line(self, pts, stroke, sw, closed=False, tension=1.0, opacity=1.0):
        d, all_pts = catmull(pts, closed, tension)
        self.extend(all_pts, sw / 2 + 1)
        op = "" if opacity >= 1 else ' stroke-opacity="%s"' % fmt(opacity)
        self.els.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
                        'stroke-linejoin="round"%s/>' % (d, stroke, fmt(sw), op))

    def raw_box(self):
        x0, y0, x1, y1 = self.box
        return math.floor(x0), math.floor(y0), math.ceil(x1), math.ceil(y1)

    def svg(self):
        x0, y0, x1, y1 = self.raw_box()
        w, h = x1 - x0, y1 - y0
        defs = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="%d %d %d %d" width="%d" height="%d">\n%s\n%s\n</svg>\n'
                % (x0, y0, w, h, w, h, defs, "\n".join(self.els)))

    def mirrored(self, name):
        """The same picture flipped left to right about x = 0."""
        m = Part(name)
        x0, y0, x1, y1 = self.box
        m.box = [-x1, y0, -x0, y1]
        m.defs = [d.replace('id="c%s' % self.name.replace("_", ""), 'id="c%s' % name.replace("_", ""))
                  for d in self.defs]
        a, b = self.name.replace("_", ""), name.replace("_", "")
        m.defs = [d.replace('id="s%s"' % a, 'id="s%s"' % b) for d in m.defs]
        body = "\n".join(self.els).replace("url(#c%s" % a, "url(#c%s" % b).replace("url(#s%s)" % a, "url(#s%s)" % b)
        m.els = ['<g transform="scale(-1 1)">%s</g>' % body]
        return m


# ---------------------------------------------------------------- the rig
#
# Skeleton space: y up, origin at the feet. Bones in parent order. Art space is
# the same with y down.

BONES = [
    dict(name="root"),
    dict(name="leg_l", parent="root", x=-22, y=40, rotation=-90, length=36),
    dict(name="leg_r", parent="root", x=22, y=40, rotation=-90, length=36),
    dict(name="body", parent="root", x=0, y=30, rotation=90, length=72),
    dict(name="torso", parent="body", length=80),
    dict(name="tail", parent="body", x=15, y=-30, rotation=-30, length=60),
    dict(name="arm_l", parent="body", x=62, y=40, rotation=180, length=44),
    dict(name="arm_r", parent="body", x=62, y=-40, rotation=180, length=44),
    dict(name="head", parent="body", x=72, rotation=0, length=130),
    dict(name="ear_l", parent="head", x=118, y=50, rotation=10, length=40),
    dict(name="ear_r", parent="head", x=118, y=-50, rotation=-10, length=40),
]

# Slots back to front: (slot, bone, setup attachment, [attachments]).
SLOTS = [
    ("tail", "tail", "tail", ["tail"]),
    ("ear_l", "ear_l", "ear_l", ["ear_l"]),
    ("ear_r", "ear_r", "ear_r", ["ear_r"]),
    ("leg_l", "leg_l", "leg_l", ["leg_l"]),
    ("leg_r", "leg_r", "leg_r", ["leg_r"]),
    ("torso", "torso", "torso", ["torso"]),
    ("scarf", "body", "scarf", ["scarf"]),
    ("arm_l", "arm_l", "arm_l", ["arm_l"]),
    ("arm_r", "arm_r", "arm_r", ["arm_r"]),
    ("head", "head", "head", ["head"]),
    ("eye_l", "head", "eye", ["eye", "eye_closed", "eye_happy", "eye_sad"]),
    ("eye_r", "head", "eye", ["eye", "eye_closed", "eye_happy", "eye_sad"]),
    ("mouth", "head", "mouth", ["mouth", "mouth_open", "mouth_sad"]),
]

# Where the face pieces sit (art space); the pictures are drawn around (0, 0).
EYE_L = (-31, -170)
EYE_R = (31, -170)


def bone_world():
    """Setup world transform (x, y, rotation) of every bone."""
    out = {}
    for b in BONES:
        x, y, r = b.get("x", 0), b.get("y", 0), b.get("rotation", 0)
        p = b.get("parent")
        if p:
            px, py, pr = out[p]
            a = math.radians(pr)
            x, y = px + x * math.cos(a) - y * math.sin(a), py + x * math.sin(a) + y * math.cos(a)
            r += pr
        out[b["name"]] = (x, y, r)
    return out


def attachment(bone, art_cx, art_cy, w, h, image):
    """A picture whose centre is at (art_cx, art_cy), shown upright in the setup pose."""
    bx, by, br = bone_world()[bone]
    wx, wy = art_cx - bx, -art_cy - by
    a = math.radians(-br)
    lx, ly = wx * math.cos(a) - wy * math.sin(a), wx * math.sin(a) + wy * math.cos(a)
    rot = (-br + 180) % 360 - 180
    return {"image": image, "x": round(lx, 2), "y": round(ly, 2), "rotation": round(rot, 2),
            "width": w, "height": h}


# ---------------------------------------------------------------- animations

EASE = [0.42, 0, 0.58, 1]   # smooth in and out
OUT = [0.2, 0.7, 0.4, 1]    # fast start, soft stop
IN = [0.6, 0, 0.8, 0.3]     # soft start, fast stop


def keys(kind, *ks):
    """kind: 'rotate' (t, angle[, curve]) or 'translate'/'scale' (t, x, y[, curve])."""
    out = []
    for k in ks:
        if kind == "rotate":
            e = {"time": k[0], "angle": k[1]}
            c = k[2] if len(k) > 2 else None
        else:
            e = {"time": k[0], "x": k[1], "y": k[2]}
            c = k[3] if len(k) > 3 else None
        if c is not None:
            e["curve"] = c
        out.append(e)
    return out


def attach_keys(*ks):
    return [{"time": t, "name": n} for t, n in ks]


def animations():
    # standby: breathing (3 s, two breaths), a slow tilt, the tail swaying, an
    # ear twitch and one blink; it starts and ends on the setup pose.
    standby = {
        "bones": {
            "torso": {"scale": keys("scale", (0, 1, 1, EASE), (0.75, 1.035, 1.025, EASE), (1.5, 1, 1, EASE),
                                    (2.25, 1.035, 1.025, EASE), (3, 1, 1))},
            "head": {"translate": keys("translate", (0, 0, 0, EASE), (0.75, 2.5, 0, EASE), (1.5, 0, 0, EASE),
                                       (2.25, 2.5, 0, EASE), (3, 0, 0)),
                     "rotate": keys("rotate", (0, 0, EASE), (1.5, 3, EASE), (3, 0))},
            "arm_l": {"rotate": keys("rotate", (0, 0, EASE), (0.75, -4, EASE), (1.5, 0, EASE), (2.25, -4, EASE),
                                     (3, 0)),
                      "translate": keys("translate", (0, 0, 0, EASE), (0.75, 1.5, 0, EASE), (1.5, 0, 0, EASE),
                                        (2.25, 1.5, 0, EASE), (3, 0, 0))},
            "arm_r": {"rotate": keys("rotate", (0, 0, EASE), (0.75, 4, EASE), (1.5, 0, EASE), (2.25, 4, EASE),
                                     (3, 0)),
                      "translate": keys("translate", (0, 0, 0, EASE), (0.75, 1.5, 0, EASE), (1.5, 0, 0, EASE),
                                        (2.25, 1.5, 0, EASE), (3, 0, 0))},
            "tail": {"rotate": keys("rotate", (0, 0, EASE), (1.5, 7, EASE), (3, 0))},
            "ear_r": {"rotate": keys("rotate", (0, 0), (1.9, 0, OUT), (2.0, -9, EASE), (2.1, 0, OUT),
                                     (2.2, -6, EASE), (2.35, 0), (3, 0))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye"), (2.5, "eye_closed"), (2.62, "eye"))},
            "eye_r": {"attachment": attach_keys((0, "eye"), (2.5, "eye_closed"), (2.62, "eye"))},
        },
    }

    # alegria: crouch, a jump with both arms thrown up, a squashy landing and
    # waving arms, happy eyes and an open smile; back to the setup pose at 1.4 s.
    arm_up = [(0, 0, EASE), (0.16, 8, OUT), (0.34, -122, EASE), (0.5, -138, EASE), (0.66, -118, EASE),
              (0.82, -138, EASE), (0.98, -120, EASE), (1.2, -12, EASE), (1.4, 0)]
    setup_order = [s[0] for s in SLOTS]
    arms_front = [n for n in setup_order if n not in ("arm_l", "arm_r")]
    arms_front.insert(arms_front.index("head") + 1, "arm_r")
    arms_front.insert(arms_front.index("head") + 1, "arm_l")
    alegria = {
        "bones": {
            "root": {"translate": keys("translate", (0, 0, 0), (0.16, 0, 0, OUT), (0.44, 0, 64, IN),
                                       (0.72, 0, 0), (1.4, 0, 0))},
            "body": {"translate": keys("translate", (0, 0, 0, EASE), (0.16, 0, -7, OUT), (0.44, 0, 3, EASE),
                                       (0.72, 0, -8, OUT), (0.9, 0, 1, EASE), (1.05, 0, 0), (1.4, 0, 0))},
            "torso": {"scale": keys("scale", (0, 1, 1, EASE), (0.16, 0.9, 1.07, OUT), (0.44, 1.06, 0.96, EASE),
                                    (0.72, 0.9, 1.08, OUT), (0.9, 1.03, 0.98, EASE), (1.05, 1, 1), (1.4, 1, 1))},
            "head": {"translate": keys("translate", (0, 0, 0, EASE), (0.16, -6, 0, OUT), (0.44, 3, 0, EASE),
                                       (0.72, -6, 0, OUT), (0.9, 1, 0, EASE), (1.05, 0, 0), (1.4, 0, 0)),
                     "rotate": keys("rotate", (0, 0, EASE), (0.44, 6, EASE), (0.72, -3, EASE), (0.98, 4, EASE),
                                    (1.25, 0), (1.4, 0))},
            "arm_l": {"rotate": keys("rotate", *arm_up)},
            "arm_r": {"rotate": keys("rotate", *[(k[0], -k[1]) + k[2:] for k in arm_up])},
            "leg_l": {"rotate": keys("rotate", (0, 0), (0.2, 0, OUT), (0.44, -24, EASE), (0.66, -6, OUT),
                                     (0.72, 0), (1.4, 0))},
            "leg_r": {"rotate": keys("rotate", (0, 0), (0.2, 0, OUT), (0.44, 24, EASE), (0.66, 6, OUT),
                                     (0.72, 0), (1.4, 0))},
            "tail": {"rotate": keys("rotate", (0, 0, EASE), (0.44, 14, EASE), (0.76, -10, EASE), (1.0, 6, EASE),
                                    (1.25, 0), (1.4, 0))},
            "ear_l": {"rotate": keys("rotate", (0, 0, EASE), (0.44, -8, EASE), (0.76, 14, EASE), (0.95, -4, EASE),
                                     (1.15, 0), (1.4, 0))},
            "ear_r": {"rotate": keys("rotate", (0, 0, EASE), (0.44, 8, EASE), (0.76, -14, EASE), (0.95, 4, EASE),
                                     (1.15, 0), (1.4, 0))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye"), (0.22, "eye_happy"), (1.15, "eye"))},
            "eye_r": {"attachment": attach_keys((0, "eye"), (0.22, "eye_happy"), (1.15, "eye"))},
            "mouth": {"attachment": attach_keys((0, "mouth"), (0.18, "mouth_open"), (1.2, "mouth"))},
        },
        # While they are up, the arms come in front of the head so that they show.
        "drawOrder": [{"time": 0, "order": setup_order}, {"time": 0.26, "order": arms_front},
                      {"time": 1.12, "order": setup_order}],
    }

    # error: the head shakes no, then droops with sad eyes, a small frown, ears,
    # arms and tail hanging; back to the setup pose at 1.6 s.
    error = {
        "bones": {
            "head": {"rotate": keys("rotate", (0, 0, EASE), (0.12, 13, EASE), (0.27, -13, EASE), (0.42, 11, EASE),
                                    (0.57, -9, EASE), (0.72, 4, EASE), (0.86, 0), (1.6, 0)),
                     "translate": keys("translate", (0, 0, 0), (0.7, 0, 0, EASE), (0.95, -8, 0), (1.35, -8, 0, EASE),
                                       (1.6, 0, 0))},
            "torso": {"scale": keys("scale", (0, 1, 1), (0.7, 1, 1, EASE), (0.95, 0.94, 1.03), (1.35, 0.94, 1.03, EASE),
                                    (1.6, 1, 1))},
            "body": {"translate": keys("translate", (0, 0, 0), (0.7, 0, 0, EASE), (0.95, 0, -3), (1.35, 0, -3, EASE),
                                       (1.6, 0, 0))},
            "ear_l": {"rotate": keys("rotate", (0, 0, EASE), (0.25, 22, EASE), (1.35, 24, EASE), (1.6, 0))},
            "ear_r": {"rotate": keys("rotate", (0, 0, EASE), (0.25, -22, EASE), (1.35, -24, EASE), (1.6, 0))},
            "arm_l": {"rotate": keys("rotate", (0, 0, EASE), (0.25, 10, EASE), (1.35, 10, EASE), (1.6, 0))},
            "arm_r": {"rotate": keys("rotate", (0, 0, EASE), (0.25, -10, EASE), (1.35, -10, EASE), (1.6, 0))},
            "tail": {"rotate": keys("rotate", (0, 0, EASE), (0.3, -24, EASE), (1.35, -26, EASE), (1.6, 0))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye"), (0.06, "eye_sad"), (1.45, "eye"))},
            "eye_r": {"attachment": attach_keys((0, "eye"), (0.06, "eye_sad"), (1.45, "eye"))},
            "mouth": {"attachment": attach_keys((0, "mouth"), (0.06, "mouth_sad"), (1.45, "mouth"))},
        },
    }
    return {"standby": standby, "alegria": alegria, "error": error}


# ---------------------------------------------------------------- the animals
#
# Each animal gives its palette and draws its own parts. Shared face pieces
# (eyes, mouths) take the animal's colours.

IRIS = "#2b2350"
SCLERA_LINE = "#6e6a80"
CHEEK = "#ff9fb5"


class Animal:
    name = ""
    mouth_at = (0, -129)
    fur = "#999999"
    line = "#333333"
    light = "#ffffff"
    # Colour of the lines of a closed, happy or sad eye: it must show on the fur around the eyes.
    lid_line = "#3d3a4e"
    lid_fur = None          # the fur around the eyes (the sad eye's upper lid)
    mouth_line = "#3d3a4e"
    scarf = "#7cc95a"
    scarf_line = "#4e9e3a"
    paw = None

    def __init__(self):
        self.lid_fur = self.lid_fur or self.fur
        self.paw = self.paw or self.fur

    # ---- shared pieces

    def eye(self, kind):
        p = Part(kind)
        if kind in ("eye", "eye_sad"):
            p.ellipse(0, 0, 14, 17, "#ffffff", SCLERA_LINE, 2.5)
            p.ellipse(0, 2.5 if kind == "eye" else 4, 11, 13.5, IRIS)
            p.ellipse(-4, -3 if kind == "eye" else -1, 4.6, 5, "#ffffff")
            p.ellipse(4.5, 8 if kind == "eye" else 9, 2, 2, "#ffffff", opacity=0.8)
            if kind == "eye_sad":
                # A heavy upper lid inside the white of the eye, lower towards
                # the outer corner (this is the left eye; the right one is its mirror).
                cid = p.clip_id("M-14 0 a14 17 0 1 0 28 0 a14 17 0 1 0 -28 0 Z")
                lid, _ = catmull([(-18, -22, "c"), (18, -22, "c"), (18, -8, "c"), (6, -4.5), (-6, -1.5),
                                  (-18, 2, "c")])
                p.els.append('<g clip-path="url(#%s)"><path d="%s" fill="%s"/></g>' % (cid, lid, self.lid_fur))
                p.ellipse(0, 0, 14, 17, "none", SCLERA_LINE, 2.5)
                p.line([(-15, 1.5), (-6, -1.5), (6, -4.5), (15, -8)], self.lid_line, 3)
        elif kind == "eye_closed":
            p.line([(-12, 0), (-6, 4), (0, 5.5), (6, 4), (12, 0)], self.lid_line, 3.5)
            p.line([(-12, 0), (-15, -2)], self.lid_line, 2.5)
        elif kind == "eye_happy":
            p.line([(-12, 5), (-6, -4), (0, -6.5), (6, -4), (12, 5)], self.lid_line, 4.5)
        p.extend([(-17, -20), (17, 20)], 0)
        return p

    def mouth(self, kind):
        p = Part(kind)
        ml = self.mouth_line
        if kind == "mouth":
            p.line([(0, -9), (0, -1)], ml, 2.5)
            p.line([(-11, -3), (-5.5, 3), (0, -1), (5.5, 3), (11, -3)], ml, 2.8)
        elif kind == "mouth_open":
            p.line([(0, -9), (0, -3)], ml, 2.5)
            p.shape([(-14, -3, "c"), (0, -1), (14, -3, "c"), (10, 10), (0, 15), (-10, 10)], "#9c2f3a", ml, 2.6)
            p.ellipse(0, 9.5, 7, 4.2, "#ff8fa0")
        elif kind == "mouth_sad":
            p.line([(0, -9), (0, -2)], ml, 2.5)
            p.line([(-9, 7), (-4, 2), (0, 1), (4, 2), (9, 7)], ml, 2.8)
        self.mouth_extra(p, kind)
        p.extend([(-16, -12), (16, 17)], 0)
        return p

    def mouth_extra(self, p, kind):
        pass

    def scarf_part(self):
        p = Part("scarf")
        p.shape([(-32, -104), (0, -98), (32, -104), (20, -92), (0, -74, "c"), (-20, -92)], self.scarf,
                 self.scarf_line, 3.5, hl=(-8, -98, 14, 4, 0.3))
        p.ellipse(0, -100, 7, 5, shade(self.scarf, 0.85), self.scarf_line, 3)
        return p

    def cheeks(self, p, y=-146, dx=50):
        p.ellipse(-dx, y, 11, 7, CHEEK, opacity=0.7)
        p.ellipse(dx, y, 11, 7, CHEEK, opacity=0.7)

    # ---- shared body plan (parts an animal may replace)

    def torso_pts(self):
        return [(0, -113), (30, -108), (44, -84), (44, -50), (34, -28), (0, -22), (-34, -28), (-44, -50),
                (-44, -84), (-30, -108)]

    def torso(self):
        p = Part("torso")
        p.shape(self.torso_pts(), self.fur, self.line, 4.5, hl=(-20, -96, 16, 12, 0.3), sh=(26, -36, 30, 24, 0.12))
        self.belly(p)
        return p

    def belly(self, p):
        p.shape([(0, -92), (20, -84), (25, -58), (18, -36), (0, -30), (-18, -36), (-25, -58), (-20, -84)],
                self.light)

    def arm(self):
        p = Part("arm_l")
        c = self.paw
        p.shape([(-40, -106), (-28, -100), (-27, -80), (-29, -58), (-34, -47), (-43, -44), (-52, -48),
                 (-55, -68), (-53, -98)], self.fur, self.line, 4, hl=(-47, -90, 4, 10, 0.3))
        if c != self.fur:
            p.shape([(-28.5, -64), (-30, -55), (-34, -47), (-43, -44), (-52, -48), (-54.5, -62), (-41, -66)], c,
                    self.line, 4)
        p.line([(-44, -53), (-43, -47.5)], shade(c, 0.6), 2)
        p.line([(-38, -53), (-38.5, -48)], shade(c, 0.6), 2)
        return p

    def leg(self):
        p = Part("leg_l")
        c = self.paw
        p.shape([(-35, -48, "c"), (-9, -48, "c"), (-10, -16), (-22, -12), (-34, -16)], self.fur, self.line, 4)
        self.foot(p, c)
        return p

    def foot(self, p, c, rx=19, ry=10):
        p.ellipse(-24, -10, rx, ry, c, self.line, 4, hl=(-29, -14, 8, 3, 0.35))
        p.ellipse(-24, -8, rx * 0.45, ry * 0.45, shade(c, 1.35), opacity=0.9)

    def head_pts(self):
        return [(0, -236), (46, -228), (76, -196), (80, -160), (68, -124), (38, -102), (0, -97), (-38, -102),
                (-68, -124), (-80, -160), (-76, -196), (-46, -228)]

    def head(self):
        p = Part("head")
        p.shape(self.head_pts(), self.fur, self.line, 5, hl=(-36, -212, 26, 12, 0.3), sh=(40, -110, 60, 30, 0.1))
        self.face(p)
        return p

    def muzzle(self, p, color=None, rx=34, ry=24, y=-130):
        p.shape([(0, y - ry), (rx * 0.72, y - ry * 0.8), (rx, y), (rx * 0.7, y + ry * 0.85), (0, y + ry),
                 (-rx * 0.7, y + ry * 0.85), (-rx, y), (-rx * 0.72, y - ry * 0.8)], color or self.light)

    def nose(self, p, color, w=9, y=-143):
        p.shape([(-w, y - 4), (0, y - 6), (w, y - 4), (w * 0.55, y + 3), (0, y + 5.5), (-w * 0.55, y + 3)],
                color, shade(color, 0.6), 2.5, hl=(-2.5, y - 2.5, 3.5, 1.8, 0.6))

    def face(self, p):
        pass

    def ear(self):
        raise NotImplementedError

    def tail(self):
        raise NotImplementedError

    def parts(self):
        ear = self.ear()
        out = {
            "tail": self.tail(), "ear_l": ear, "ear_r": ear.mirrored("ear_r"),
            "leg_l": self.leg(), "torso": self.torso(), "scarf": self.scarf_part(),
            "arm_l": self.arm(), "head": self.head(),
        }
        out["leg_r"] = out["leg_l"].mirrored("leg_r")
        out["arm_r"] = out["arm_l"].mirrored("arm_r")
        for k in ("eye", "eye_closed", "eye_happy", "eye_sad"):
            out[k] = self.eye(k)
        out["eye_sad_r"] = out["eye_sad"].mirrored("eye_sad_r")
        for k in ("mouth", "mouth_open", "mouth_sad"):
            out[k] = self.mouth(k)
        return out


class Ardilla(Animal):
    name = "ardilla"
    fur = "#d9843b"
    line = "#88470f"
    light = "#f8dcb0"
    lid_line = "#5a2e0c"
    lid_fur = "#e29d62"
    mouth_line = "#5a2e0c"
    scarf = "#7cc95a"
    scarf_line = "#4e9e3a"

    def face(self, p):
        # Light rings round the eyes and a cream muzzle with puffed cheeks.
        p.ellipse(-31, -170, 21, 23, self.lid_fur)
        p.ellipse(31, -170, 21, 23, self.lid_fur)
        p.shape([(0, -150), (20, -152), (40, -140), (44, -122), (28, -106), (0, -103), (-28, -106), (-44, -122),
                 (-40, -140), (-20, -152)], self.light)
        self.cheeks(p, -140, 54)
        self.nose(p, "#6b3a1e", 8, -144)

    def ear(self):
        p = Part("ear_l")
        p.shape([(-70, -212), (-72, -240), (-66, -266), (-62, -280, "c"), (-52, -262), (-38, -236), (-34, -214)],
                self.fur, self.line, 4.5, hl=(-62, -248, 5, 12, 0.3))
        p.shape([(-62, -218), (-63, -240), (-61, -258), (-52, -244), (-44, -222)], "#f3b49a")
        # A tuft at the tip.
        p.shape([(-67, -266), (-66, -290, "c"), (-60, -278), (-54, -288, "c"), (-54, -266)],
                shade(self.fur, 0.85), self.line, 3.5)
        return p

    def tail(self):
        p = Part("tail")
        # A big bushy tail that rises behind the back and curls over at the top.
        spine = [(18, -46), (76, -58), (116, -100), (128, -160), (116, -214), (86, -242), (58, -238), (48, -220)]
        p.shape(plume(spine, [14, 24, 30, 31, 28, 22, 16, 11], 22), self.fur, self.line, 5,
                hl=(130, -160, 10, 36, 0.25), sh=(70, -54, 60, 20, 0.12))
        p.line([(40, -52), (84, -70), (114, -112), (122, -164), (110, -210), (86, -232)], shade(self.fur, 1.28), 11)
        return p


class Koala(Animal):
    name = "koala"
    mouth_at = (0, -119)
    fur = "#9ba4ae"
    line = "#4f5863"
    light = "#eef1f4"
    lid_line = "#2e2a36"
    mouth_line = "#2e2a36"
    scarf = "#ffd93d"
    scarf_line = "#b08a10"
    paw = "#7d8692"

    def head_pts(self):
        # Broad and round.
        return [(0, -234), (50, -227), (82, -196), (88, -160), (76, -124), (42, -102), (0, -97), (-42, -102),
                (-76, -124), (-88, -160), (-82, -196), (-50, -227)]

    def face(self, p):
        p.shape([(0, -136), (30, -128), (40, -114), (22, -102), (0, -99), (-22, -102), (-40, -114), (-30, -128)],
                self.light)
        self.cheeks(p, -140, 56)
        # The big dark nose.
        p.shape([(0, -172), (12, -168), (16, -150), (14, -136), (0, -131), (-14, -136), (-16, -150), (-12, -168)],
                "#3b3540", "#201c24", 3.5, hl=(-5, -160, 4, 7, 0.45))

    def ear(self):
        p = Part("ear_l")
        p.shape(fluffy(-76, -222, 40, 38, 9, 0.08, start=0.2), self.fur, self.line, 4.5, hl=(-86, -238, 12, 8, 0.3))
        p.shape(fluffy(-72, -218, 25, 23, 8, 0.12, start=0.5), self.light)
        return p

    def tail(self):
        p = Part("tail")
        p.shape(fluffy(34, -40, 11, 10, 6, 0.1), self.fur, self.line, 3.5)
        return p

    def mouth_extra(self, p, kind):
        pass


class Conejo(Animal):
    name = "conejo"
    fur = "#fbf3e4"
    line = "#a8906f"
    light = "#ffffff"
    lid_line = "#6b5442"
    mouth_line = "#6b5442"
    scarf = "#3fb6e8"
    scarf_line = "#1f7fb8"

    def head_pts(self):
        return [(0, -238), (44, -230), (72, -198), (76, -160), (66, -124), (36, -102), (0, -97), (-36, -102),
                (-66, -124), (-76, -160), (-72, -198), (-44, -230)]

    def face(self, p):
        # Two round cheek pads under a pink nose.
        p.ellipse(-11, -133, 14, 11, self.light)
        p.ellipse(11, -133, 14, 11, self.light)
        for dx, dy in ((-15, -135), (-9, -129), (-17, -128), (15, -135), (9, -129), (17, -128)):
            p.ellipse(dx, dy, 1.4, 1.4, shade(self.line, 0.9))
        self.cheeks(p, -146, 48)
        self.nose(p, "#f27b9b", 7.5, -144)

    def mouth_extra(self, p, kind):
        # Two front teeth.
        if kind == "mouth":
            p.shape([(-5, 1, "c"), (5, 1, "c"), (5, 9, "c"), (-5, 9, "c")], "#ffffff", self.mouth_line, 2)
            p.line([(0, 1.5), (0, 8.5)], self.mouth_line, 1.5)
        elif kind == "mouth_open":
            p.shape([(-5, -1.5, "c"), (5, -1.5, "c"), (5, 5, "c"), (-5, 5, "c")], "#ffffff", self.mouth_line, 2)
            p.line([(0, -1), (0, 4.5)], self.mouth_line, 1.5)

    def ear(self):
        p = Part("ear_l")
        p.shape([(-44, -206), (-56, -250), (-58, -300), (-48, -336), (-34, -340), (-24, -310), (-22, -262),
                 (-26, -214)], self.fur, self.line, 4.5, hl=(-50, -306, 4, 18, 0.35), sh=(-22, -250, 8, 50, 0.08))
        p.shape([(-38, -220), (-47, -256), (-47, -298), (-40, -324), (-33, -300), (-31, -258), (-32, -222)],
                "#ffb8c6")
        return p

    def tail(self):
        p = Part("tail")
        p.shape(fluffy(42, -47, 18, 17, 7, 0.1, start=0.3), "#ffffff", self.line, 4, hl=(37, -54, 7, 4, 0.5))
        return p

    def foot(self, p, c, rx=21, ry=10):
        p.ellipse(-26, -10, rx, ry, c, self.line, 4, hl=(-30, -14, 9, 3, 0.35))
        p.ellipse(-26, -8, 8, 4.5, "#ffc9d4", opacity=0.9)


class Mapache(Animal):
    name = "mapache"
    fur = "#8f969f"
    line = "#474c55"
    light = "#f4f4f6"
    mask = "#33363e"
    lid_fur = "#33363e"
    lid_line = "#e6e8ee"
    mouth_line = "#2a2d33"
    scarf = "#f7a531"
    scarf_line = "#b87410"
    paw = "#4a4e57"

    def head_pts(self):
        # Fluffy cheeks that stick out to the sides.
        return [(0, -236), (46, -228), (74, -198), (80, -166), (94, -140, "c"), (74, -132), (80, -120, "c"),
                (58, -112), (36, -100), (0, -96), (-36, -100), (-58, -112), (-80, -120, "c"), (-74, -132),
                (-94, -140, "c"), (-80, -166), (-74, -198), (-46, -228)]

    def face(self, p):
        # White brows and muzzle, the black mask across the eyes and a dark
        # stripe down the forehead.
        p.ellipse(-30, -200, 18, 9, self.light)
        p.ellipse(30, -200, 18, 9, self.light)
        p.shape([(0, -178), (26, -192), (54, -186), (66, -164), (56, -146), (30, -150), (0, -154), (-30, -150),
                 (-56, -146), (-66, -164), (-54, -186), (-26, -192)], self.mask)
        p.shape([(-6, -234), (6, -234), (5, -190), (0, -180), (-5, -190)], self.mask)
        p.shape([(0, -152), (22, -150), (42, -136), (44, -118), (28, -104), (0, -101), (-28, -104), (-44, -118),
                 (-42, -136), (-22, -150)], self.light)
        self.cheeks(p, -128, 56)
        self.nose(p, "#22252a", 9, -144)

    def ear(self):
        p = Part("ear_l")
        p.shape([(-76, -212), (-80, -240), (-70, -262), (-56, -264), (-42, -246), (-36, -220)], self.fur,
                self.line, 4.5)
        p.shape([(-70, -220), (-72, -242), (-63, -254), (-52, -250), (-45, -230)], self.light)
        p.shape([(-65, -224), (-66, -240), (-60, -246), (-53, -240), (-50, -226)], self.mask)
        return p

    def tail(self):
        p = Part("tail")
        # A thick tail with dark rings, curving up to the right.
        outline = [(20, -58), (60, -74), (86, -98), (98, -128), (97, -164), (102, -188), (118, -196), (132, -186),
                   (135, -162), (132, -124), (116, -84), (82, -50), (36, -30)]
        d = p.shape(outline, self.fur, self.line, 5, hl=(104, -150, 6, 26, 0.25))
        cid = p.clip_id(d)
        bands = [((52, -76), (70, -42), 11), ((82, -104), (106, -74), 11), ((96, -136), (128, -122), 11),
                 ((96, -172), (134, -168), 14)]
        inner = "".join('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s"/>'
                        % (fmt(a[0]), fmt(a[1]), fmt(b[0]), fmt(b[1]), self.mask, fmt(w)) for a, b, w in bands)
        inner += '<ellipse cx="117" cy="-190" rx="24" ry="16" fill="%s"/>' % self.mask
        p.els.append('<g clip-path="url(#%s)">%s</g>' % (cid, inner))
        p.els.append('<path d="%s" fill="none" stroke="%s" stroke-width="5" stroke-linejoin="round"/>'
                     % (d, self.line))
        return p


class Mofeta(Animal):
    name = "mofeta"
    fur = "#4d4866"
    line = "#29263a"
    light = "#ffffff"
    lid_line = "#e9e6f2"
    mouth_line = "#201e2f"
    scarf = "#ff8fb1"
    scarf_line = "#c9567c"
    muzzle_col = "#a6a4b2"

    def face(self, p):
        # The white stripe from the crown to between the eyes, and a soft grey muzzle.
        p.shape([(-11, -236), (11, -236), (6, -196), (0, -176, "c"), (-6, -196)], "#ffffff")
        p.shape([(0, -152), (22, -150), (40, -136), (42, -118), (26, -105), (0, -102), (-26, -105), (-42, -118),
                 (-40, -136), (-22, -150)], self.muzzle_col)
        self.cheeks(p, -134, 56)
        self.nose(p, "#e0698f", 8, -144)

    def belly(self, p):
        p.shape([(0, -90), (18, -82), (23, -58), (17, -36), (0, -30), (-17, -36), (-23, -58), (-18, -82)],
                self.muzzle_col)

    def ear(self):
        p = Part("ear_l")
        p.ellipse(-62, -226, 21, 20, self.fur, self.line, 4.5, hl=(-68, -234, 7, 5, 0.25))
        p.ellipse(-62, -226, 11, 10, "#ff9fbd")
        return p

    def tail(self):
        p = Part("tail")
        # A huge plume rising behind the back and arching over, with a white stripe.
        spine = [(18, -46), (70, -54), (106, -92), (118, -148), (108, -200), (80, -234), (46, -242), (24, -228)]
        d = p.shape(plume(spine, [13, 24, 31, 33, 31, 26, 18, 12], 22), self.fur, self.line, 5,
                    hl=(112, -170, 10, 34, 0.18), sh=(60, -60, 50, 26, 0.15))
        cid = p.clip_id(d)
        stripe, _ = catmull([(30, -50), (74, -66), (102, -112), (106, -170), (88, -214), (56, -236), (30, -232)],
                            closed=False)
        p.els.append('<g clip-path="url(#%s)"><path d="%s" fill="none" stroke="#ffffff" stroke-width="15" '
                     'stroke-linecap="round"/></g>' % (cid, stripe))
        p.els.append('<path d="%s" fill="none" stroke="%s" stroke-width="5" stroke-linejoin="round"/>'
                     % (d, self.line))
        return p


class Zorro(Animal):
    name = "zorro"
    fur = "#f0862a"
    line = "#9a4a0e"
    light = "#fff6ea"
    lid_line = "#5a2a08"
    mouth_line = "#4a2410"
    scarf = "#9b72cf"
    scarf_line = "#6a4a9a"
    paw = "#5a3526"

    def head_pts(self):
        # Pointed cheek tufts.
        return [(0, -236), (46, -228), (74, -198), (80, -166), (98, -132, "c"), (70, -124), (54, -108), (28, -99),
                (0, -96), (-28, -99), (-54, -108), (-70, -124), (-98, -132, "c"), (-80, -166), (-74, -198),
                (-46, -228)]

    def face(self, p):
        # White cheeks and muzzle meeting in a point between the eyes.
        p.shape([(-97, -133, "c"), (-70, -146), (-44, -150), (-18, -152), (0, -160, "c"), (18, -152), (44, -150),
                 (70, -146), (97, -133, "c"), (70, -124), (54, -108), (28, -99), (0, -96), (-28, -99), (-54, -108),
                 (-70, -124)], self.light)
        self.cheeks(p, -140, 50)
        self.nose(p, "#2a1a14", 9, -144)

    def torso(self):
        p = Part("torso")
        p.shape(self.torso_pts(), self.fur, self.line, 4.5, hl=(-20, -96, 16, 12, 0.3), sh=(26, -36, 30, 24, 0.12))
        # White chest bib.
        p.shape([(-22, -108), (22, -108), (20, -80), (10, -58), (0, -50, "c"), (-10, -58), (-20, -80)], self.light)
        return p

    def ear(self):
        p = Part("ear_l")
        p.shape([(-78, -206), (-80, -240), (-74, -286, "c"), (-48, -252), (-30, -222)], self.fur, self.line, 4.5,
                hl=(-70, -240, 5, 14, 0.3))
        p.shape([(-70, -214), (-72, -246), (-70, -268), (-52, -244), (-40, -222)], "#fff0dd")
        p.shape([(-78, -262), (-74, -286, "c"), (-62, -270), (-70, -262)], "#5a3526")
        return p

    def tail(self):
        p = Part("tail")
        # A big bushy tail sweeping out to the right, white at the tip.
        outline = [(20, -40), (58, -50), (100, -72), (130, -110), (142, -156), (130, -196, "c"), (110, -170),
                   (92, -136), (68, -108), (40, -86), (14, -70)]
        d = p.shape(outline, self.fur, self.line, 5, hl=(110, -120, 10, 30, 0.22), sh=(50, -56, 46, 20, 0.12))
        cid = p.clip_id(d)
        p.els.append('<g clip-path="url(#%s)"><path d="M100 -150 Q128 -130 150 -150 L150 -210 L90 -210 Z" '
                     'fill="%s"/></g>' % (cid, self.light))
        p.els.append('<path d="%s" fill="none" stroke="%s" stroke-width="5" stroke-linejoin="round"/>'
                     % (d, self.line))
        return p


ANIMALS = [Ardilla, Koala, Conejo, Mapache, Mofeta, Zorro]


# ---------------------------------------------------------------- output


def placements(animal):
    """Art-space offset of each picture drawn around (0, 0) rather than in place."""
    return {"eye_l": EYE_L, "eye_r": EYE_R, "mouth": animal.mouth_at}


def skeleton_for(animal, parts):
    slots = []
    off = placements(animal)
    for slot, bone, setup, atts in SLOTS:
        entry = {"name": slot, "bone": bone, "attachment": setup, "attachments": {}}
        for a in atts:
            image = a
            if slot in ("ear_r", "leg_r", "arm_r"):
                image = slot
            if slot == "eye_r" and a == "eye_sad":
                image = "eye_sad_r"
            part = parts[image]
            x0, y0, x1, y1 = part.raw_box()
            ox, oy = off.get(slot, (0, 0))
            cx, cy = ox + (x0 + x1) / 2, oy + (y0 + y1) / 2
            entry["attachments"][a] = attachment(bone, cx, cy, x1 - x0, y1 - y0, image)
        slots.append(entry)
    bones = []
    for b in BONES:
        e = {"name": b["name"]}
        for k in ("parent", "length", "x", "y", "rotation"):
            if k in b and b[k] != 0:
                e[k] = b[k]
        bones.append(e)
    return {"version": 1, "name": animal.name,
            "_note": "Written by tools/characters/make_characters.py; edit that, not this file.",
            "bones": bones, "slots": slots, "animations": animations()}


def preview_svg(animal, parts, skel):
    """All parts in the setup pose, composed (for looking at the art only)."""
    off = placements(animal)
    els = []
    for s in skel["slots"]:
        name = s["attachment"]
        image = s["attachments"][name]["image"]
        p = parts[image]
        ox, oy = off.get(s["name"], (0, 0))
        els.append('<g transform="translate(%s %s)">%s%s</g>' % (
            fmt(ox), fmt(oy), "<defs>%s</defs>" % "".join(p.defs) if p.defs else "", "\n".join(p.els)))
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="-160 -360 320 370" width="320" height="370">'
            '<rect x="-160" y="-360" width="320" height="370" fill="#e8f7ff"/>%s</svg>' % "\n".join(els))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("source", nargs="?", default=os.path.normpath(os.path.join(here, "..", "..")))
    ap.add_argument("--preview", help="also write composed setup-pose SVGs to this folder")
    args = ap.parse_args()
    for cls in ANIMALS:
        animal = cls()
        parts = animal.parts()
        img_dir = os.path.join(args.source, "assets", "art", animal.name, "images")
        os.makedirs(img_dir, exist_ok=True)
        for old in os.listdir(img_dir):
            if old.endswith(".svg"):
                os.remove(os.path.join(img_dir, old))
        for name, part in parts.items():
            with open(os.path.join(img_dir, name + ".svg"), "w") as f:
                f.write(part.svg())
        skel = skeleton_for(animal, parts)
        sk_dir = os.path.join(args.source, "assets", "skeletons", animal.name)
        os.makedirs(sk_dir, exist_ok=True)
        with open(os.path.join(sk_dir, animal.name + ".json"), "w") as f:
            json.dump(skel, f, indent=1)
            f.write("\n")
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            with open(os.path.join(args.preview, animal.name + ".svg"), "w") as f:
                f.write(preview_svg(animal, parts, skel))
    return 0


if __name__ == "__main__":
    sys.exit(main())
