#!/usr/bin/env python3
"""Writes the characters of the equations game: three frogs ("ranita1" to
"ranita3"), the crab ("cangrejo"), and the game's own copies of the fox and
the rabbit, who dive there: the standard pictures on a skeleton whose origin
sits at the middle of the body instead of the feet.

    tools/characters/make_ecuaciones.py [SOURCE_DIR] [--preview DIR]

The frogs and the crab have rigs of their own; they borrow the drawing
helpers, the eyes and the animation key helpers of make_characters.py, so
that they share the standard animals' look: flat shapes with a darker outline
of their own colour, one soft highlight, round eyes with a white glint.

Outputs, under SOURCE_DIR (default: the repository this file lives in):
    assets/art/ecuaciones/N/images/*.svg     one picture per part
    assets/skeletons/ecuaciones/N/N.json     the skeleton
"""

import argparse
import copy
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_characters as mc  # noqa: E402
from make_characters import EASE, IN, OUT, Part, attach_keys, keys, shade  # noqa: E402

NOTE = "Written by tools/characters/make_ecuaciones.py; edit that, not this file."


# ---------------------------------------------------------------- rig helpers


def bone_world(bones):
    out = {}
    for b in bones:
        x, y, r = b.get("x", 0), b.get("y", 0), b.get("rotation", 0)
        p = b.get("parent")
        if p:
            px, py, pr = out[p]
            a = math.radians(pr)
            x, y = px + x * math.cos(a) - y * math.sin(a), py + x * math.sin(a) + y * math.cos(a)
            r += pr
        out[b["name"]] = (x, y, r)
    return out


def attachment(world, bone, part, image):
    """The picture of `part` (drawn in art space: y down, origin at the
    skeleton's origin) shown where it was drawn, upright, in the setup pose."""
    x0, y0, x1, y1 = part.raw_box()
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    bx, by, br = world[bone]
    wx, wy = cx - bx, -cy - by
    a = math.radians(-br)
    lx, ly = wx * math.cos(a) - wy * math.sin(a), wx * math.sin(a) + wy * math.cos(a)
    rot = (-br + 180) % 360 - 180
    return {"image": image, "x": round(lx, 2), "y": round(ly, 2), "rotation": round(rot, 2),
            "width": x1 - x0, "height": y1 - y0}


def skeleton(name, bones, slots, parts, anims):
    world = bone_world(bones)
    out_slots = []
    for slot, bone, setup, atts in slots:
        entry = {"name": slot, "bone": bone, "attachment": setup, "attachments": {}}
        for a in atts:
            image = a if isinstance(a, str) else a[1]
            att = a if isinstance(a, str) else a[0]
            entry["attachments"][att] = attachment(world, bone, parts[image], image)
        out_slots.append(entry)
    out_bones = []
    for b in bones:
        e = {"name": b["name"]}
        for k in ("parent", "length", "x", "y", "rotation"):
            if k in b and b[k] != 0:
                e[k] = b[k]
        out_bones.append(e)
    return {"version": 1, "name": name, "_note": NOTE, "bones": out_bones, "slots": out_slots,
            "animations": anims}


def eye_parts(look):
    """The standard animals' eyes (open, closed, happy, sad) in a given colour set."""
    a = look()
    out = {k: a.eye(k) for k in ("eye", "eye_closed", "eye_happy", "eye_sad")}
    out["eye_sad_r"] = out["eye_sad"].mirrored("eye_sad_r")
    return out


def moved(part, dx, dy, name=None):
    """The same picture drawn dx, dy further in art space."""
    m = Part(name or part.name)
    m.box = [part.box[0] + dx, part.box[1] + dy, part.box[2] + dx, part.box[3] + dy]
    m.defs = list(part.defs)
    m.els = ['<g transform="translate(%s %s)">%s</g>' % (mc.fmt(dx), mc.fmt(dy), "\n".join(part.els))]
    return m


# ---------------------------------------------------------------- frogs
#
# Skeleton space y up, origin at the middle of the belly; the frog sits on a
# lily pad about 95 units below it, and holds the answer disc in front of its
# belly (the disc's centre 66 units below the origin, radius about 58), so its
# hands show at both sides of the disc and its face above it.

FROG_BONES = [
    dict(name="root"),
    dict(name="leg_l", parent="root", x=-52, y=-62, rotation=-90, length=30),
    dict(name="leg_r", parent="root", x=52, y=-62, rotation=-90, length=30),
    dict(name="body", parent="root", x=0, y=-70, rotation=90, length=80),
    dict(name="arm_l", parent="body", x=66, y=46, rotation=180, length=60),
    dict(name="arm_r", parent="body", x=66, y=-46, rotation=180, length=60),
    dict(name="head", parent="body", x=72, rotation=0, length=110),
    dict(name="eye_l", parent="head", x=88, y=40, length=20),
    dict(name="eye_r", parent="head", x=88, y=-40, length=20),
]

FROG_SLOTS = [
    ("leg_l", "leg_l", "leg_l", ["leg_l"]),
    ("leg_r", "leg_r", "leg_r", ["leg_r"]),
    ("body", "body", "body", ["body"]),
    ("arm_l", "arm_l", "arm_l", ["arm_l"]),
    ("arm_r", "arm_r", "arm_r", ["arm_r"]),
    ("head", "head", "head", ["head"]),
    ("bulge_l", "eye_l", "bulge_l", ["bulge_l"]),
    ("bulge_r", "eye_r", "bulge_r", ["bulge_r"]),
    ("eye_l", "eye_l", "eye_l", [("eye_l", "eye_l"), ("eye_closed", "eye_closed_l"), ("eye_happy", "eye_happy_l"),
                                 ("eye_sad", "eye_sad_l")]),
    ("eye_r", "eye_r", "eye_r", [("eye_r", "eye_r"), ("eye_closed", "eye_closed_r"), ("eye_happy", "eye_happy_r"),
                                 ("eye_sad", "eye_sad_r")]),
    ("mouth", "head", "mouth", ["mouth", "mouth_open", "mouth_sad"]),
    ("mark", "head", "mark", ["mark"]),
]

EYE_AT = 42, -100  # art space: the eyes sit in bulges on top of the head


class Frog:
    name = ""
    skin = "#7cc95a"
    line = "#3f7a2a"
    belly = "#e4f5b8"
    cheek = "#ff9fb5"

    def look(self):
        frog = self

        class Look(mc.Animal):
            fur = frog.skin
            lid_fur = frog.skin
            line = frog.line
            lid_line = shade(frog.line, 0.7)
            mouth_line = shade(frog.line, 0.6)
        return Look

    def body(self):
        p = Part("body")
        p.shape([(0, -18), (46, -10), (70, 26), (74, 62), (58, 88), (0, 96), (-58, 88), (-74, 62), (-70, 26),
                 (-46, -10)], self.skin, self.line, 5, hl=(-34, 6, 16, 14, 0.3), sh=(40, 76, 34, 18, 0.12))
        p.shape([(0, 8), (32, 16), (46, 48), (40, 80), (0, 90), (-40, 80), (-46, 48), (-32, 16)], self.belly)
        return p

    def arm(self):
        # Upper arm down the side, a hand with three round fingertips at the disc's edge.
        p = Part("arm_l")
        p.shape([(-42, 4), (-56, 10), (-70, 38), (-74, 60), (-62, 64), (-56, 40), (-44, 22)], self.skin, self.line,
                4.5, hl=(-58, 24, 4, 10, 0.3))
        for dx, dy in ((-80, 62), (-72, 72), (-62, 74)):
            p.ellipse(dx, dy, 7.5, 7.5, shade(self.skin, 1.1), self.line, 3.5)
        return p

    def leg(self):
        # A folded back leg with a webbed foot on the lily pad.
        p = Part("leg_l")
        p.ellipse(-60, 66, 30, 24, self.skin, self.line, 5, hl=(-68, 56, 10, 7, 0.3))
        p.shape([(-52, 90), (-72, 86), (-96, 92, "c"), (-88, 97), (-98, 104, "c"), (-82, 104), (-76, 110, "c"),
                 (-60, 100)], shade(self.skin, 1.05), self.line, 4)
        return p

    def head(self):
        p = Part("head")
        p.shape([(0, -98), (44, -96), (76, -78), (90, -52), (80, -20), (46, -2), (0, 4), (-46, -2), (-80, -20),
                 (-90, -52), (-76, -78), (-44, -96)], self.skin, self.line, 5, hl=(-40, -78, 22, 10, 0.3),
                sh=(30, -10, 50, 14, 0.12))
        p.ellipse(-56, -34, 13, 8, self.cheek, opacity=0.75)
        p.ellipse(56, -34, 13, 8, self.cheek, opacity=0.75)
        p.ellipse(-9, -50, 2.8, 2, shade(self.line, 0.8))
        p.ellipse(9, -50, 2.8, 2, shade(self.line, 0.8))
        return p

    def bulge(self):
        p = Part("bulge_l")
        x, y = -EYE_AT[0], EYE_AT[1]
        p.ellipse(x, y, 27, 26, self.skin, self.line, 5, hl=(x - 9, y - 12, 9, 5, 0.35))
        return p

    def mouth(self, kind):
        p = Part(kind)
        ml = shade(self.line, 0.6)
        y = -30
        if kind == "mouth":
            p.line([(-36, y - 6), (-18, y + 6), (0, y + 9), (18, y + 6), (36, y - 6)], ml, 4)
        elif kind == "mouth_open":
            p.shape([(-34, y - 6, "c"), (0, y + 2), (34, y - 6, "c"), (22, y + 14), (0, y + 20), (-22, y + 14)],
                    "#9c2f3a", ml, 3.5)
            p.ellipse(0, y + 13, 12, 5, "#ff8fa0")
        elif kind == "mouth_sad":
            p.line([(-22, y + 8), (-10, y + 2), (0, y + 1), (10, y + 2), (22, y + 8)], ml, 4)
        p.extend([(-40, y - 14), (40, y + 22)], 0)
        return p

    def mark(self):
        raise NotImplementedError

    def parts(self):
        out = {"body": self.body(), "arm_l": self.arm(), "leg_l": self.leg(), "head": self.head(),
               "bulge_l": self.bulge(), "mark": self.mark()}
        out["arm_r"] = out["arm_l"].mirrored("arm_r")
        out["leg_r"] = out["leg_l"].mirrored("leg_r")
        out["bulge_r"] = out["bulge_l"].mirrored("bulge_r")
        eyes = eye_parts(self.look())
        for k, src in (("eye", "eye"), ("eye_closed", "eye_closed"), ("eye_happy", "eye_happy"),
                       ("eye_sad", "eye_sad")):
            out[k + "_l"] = moved(eyes[src], -EYE_AT[0], EYE_AT[1] + 2, k + "_l")
            right = eyes["eye_sad_r"] if k == "eye_sad" else eyes[src]
            out[k + "_r"] = moved(right, EYE_AT[0], EYE_AT[1] + 2, k + "_r")
        for k in ("mouth", "mouth_open", "mouth_sad"):
            out[k] = self.mouth(k)
        return out


class Ranita1(Frog):
    # Grass green, with a little leaf on its head.
    name = "ranita1"

    def mark(self):
        p = Part("mark")
        p.shape([(0, -96, "c"), (14, -122), (34, -130, "c"), (28, -110), (8, -96)], "#4e9e3a", "#2f6e22", 3.5,
                hl=(20, -118, 6, 3, 0.4))
        p.line([(4, -98), (24, -120)], "#2f6e22", 2.5)
        return p


class Ranita2(Frog):
    # Lime yellow, with darker spots.
    name = "ranita2"
    skin = "#b5d84a"
    line = "#6a8420"
    belly = "#f6f7c8"

    def mark(self):
        p = Part("mark")
        for x, y, r in ((-66, -60, 6.5), (-50, -72, 4), (64, -58, 5.5), (48, -70, 3.5), (0, -86, 4.5), (-16, -80, 3)):
            p.ellipse(x, y, r, r * 0.85, shade(self.skin, 0.72))
        return p


class Ranita3(Frog):
    # Sea green, with a red bow at its throat.
    name = "ranita3"
    skin = "#4fbf8e"
    line = "#247052"
    belly = "#d8f5e6"

    def mark(self):
        p = Part("mark")
        y = 0
        p.shape([(0, y), (-24, y - 12, "c"), (-26, y + 12, "c")], "#f25c54", "#a83630", 3.5)
        p.shape([(0, y), (24, y - 12, "c"), (26, y + 12, "c")], "#f25c54", "#a83630", 3.5)
        p.ellipse(0, y, 7, 6.5, "#f7776f", "#a83630", 3)
        return p


def frog_animations():
    # standby: a slow breath with the throat and belly, a small head tilt, the
    # hands tapping the disc's edge, and one blink. Starts and ends in the setup pose.
    standby = {
        "bones": {
            "body": {"scale": keys("scale", (0, 1, 1, EASE), (0.8, 1.03, 1.05, EASE), (1.6, 1, 1, EASE),
                                   (2.4, 1.03, 1.05, EASE), (3.2, 1, 1))},
            "head": {"rotate": keys("rotate", (0, 0, EASE), (1.6, -3, EASE), (3.2, 0)),
                     "translate": keys("translate", (0, 0, 0, EASE), (0.8, 2.5, 0, EASE), (1.6, 0, 0, EASE),
                                       (2.4, 2.5, 0, EASE), (3.2, 0, 0))},
            "arm_l": {"rotate": keys("rotate", (0, 0), (1.0, 0, EASE), (1.15, -6, EASE), (1.3, 0, EASE),
                                     (1.45, -6, EASE), (1.6, 0), (3.2, 0))},
            "eye_l": {"translate": keys("translate", (0, 0, 0, EASE), (1.6, 1.5, 0, EASE), (3.2, 0, 0))},
            "eye_r": {"translate": keys("translate", (0, 0, 0, EASE), (1.6, 1.5, 0, EASE), (3.2, 0, 0))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye_l"), (2.6, "eye_closed"), (2.72, "eye_l"))},
            "eye_r": {"attachment": attach_keys((0, "eye_r"), (2.6, "eye_closed"), (2.72, "eye_r"))},
        },
    }
    # alegria: a crouch, a leap with both hands thrown up and the legs kicked
    # out, a squashy landing; happy eyes and a wide open smile. 1.3 s.
    # The hands wave out and up beside the head, in front of it while they are up.
    arm_up = [(0, 0, EASE), (0.14, 10, OUT), (0.32, -100, EASE), (0.5, -118, EASE), (0.66, -96, EASE),
              (0.85, -20, EASE), (1.05, 0), (1.3, 0)]
    setup_order = [s[0] for s in FROG_SLOTS]
    arms_front = [n for n in setup_order if n not in ("arm_l", "arm_r")] + ["arm_l", "arm_r"]
    alegria = {
        "bones": {
            "root": {"translate": keys("translate", (0, 0, 0), (0.14, 0, -8, OUT), (0.42, 0, 70, IN), (0.7, 0, 0),
                                       (0.82, 0, -6, OUT), (0.95, 0, 0), (1.3, 0, 0))},
            "body": {"scale": keys("scale", (0, 1, 1, EASE), (0.14, 1.08, 0.9, OUT), (0.42, 0.94, 1.08, EASE),
                                   (0.72, 1.1, 0.88, OUT), (0.9, 0.98, 1.02, EASE), (1.05, 1, 1), (1.3, 1, 1))},
            "head": {"rotate": keys("rotate", (0, 0, EASE), (0.42, 5, EASE), (0.72, -4, EASE), (0.95, 3, EASE),
                                    (1.15, 0), (1.3, 0))},
            "arm_l": {"rotate": keys("rotate", *arm_up)},
            "arm_r": {"rotate": keys("rotate", *[(k[0], -k[1]) + k[2:] for k in arm_up])},
            "leg_l": {"rotate": keys("rotate", (0, 0), (0.2, 0, OUT), (0.42, 30, EASE), (0.66, 0, OUT), (1.3, 0))},
            "leg_r": {"rotate": keys("rotate", (0, 0), (0.2, 0, OUT), (0.42, -30, EASE), (0.66, 0, OUT), (1.3, 0))},
            "eye_l": {"scale": keys("scale", (0, 1, 1), (0.3, 1.12, 1.12, EASE), (0.95, 1.12, 1.12, EASE),
                                    (1.15, 1, 1), (1.3, 1, 1))},
            "eye_r": {"scale": keys("scale", (0, 1, 1), (0.3, 1.12, 1.12, EASE), (0.95, 1.12, 1.12, EASE),
                                    (1.15, 1, 1), (1.3, 1, 1))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye_l"), (0.2, "eye_happy"), (1.1, "eye_l"))},
            "eye_r": {"attachment": attach_keys((0, "eye_r"), (0.2, "eye_happy"), (1.1, "eye_r"))},
            "mouth": {"attachment": attach_keys((0, "mouth"), (0.16, "mouth_open"), (1.15, "mouth"))},
        },
        "drawOrder": [{"time": 0, "order": setup_order}, {"time": 0.24, "order": arms_front},
                      {"time": 0.8, "order": setup_order}],
    }
    # error: the head shakes, then sinks with sad eyes and a small frown, the
    # eyes drooping and the hands falling. 1.5 s.
    error = {
        "bones": {
            "head": {"rotate": keys("rotate", (0, 0, EASE), (0.12, 10, EASE), (0.27, -10, EASE), (0.42, 8, EASE),
                                    (0.57, -6, EASE), (0.72, 0), (1.5, 0)),
                     "translate": keys("translate", (0, 0, 0), (0.7, 0, 0, EASE), (0.9, -8, 0), (1.25, -8, 0, EASE),
                                       (1.5, 0, 0))},
            "eye_l": {"rotate": keys("rotate", (0, 0, EASE), (0.3, 14, EASE), (1.25, 14, EASE), (1.5, 0))},
            "eye_r": {"rotate": keys("rotate", (0, 0, EASE), (0.3, -14, EASE), (1.25, -14, EASE), (1.5, 0))},
            "arm_l": {"rotate": keys("rotate", (0, 0, EASE), (0.3, 8, EASE), (1.25, 8, EASE), (1.5, 0))},
            "arm_r": {"rotate": keys("rotate", (0, 0, EASE), (0.3, -8, EASE), (1.25, -8, EASE), (1.5, 0))},
            "body": {"scale": keys("scale", (0, 1, 1), (0.7, 1, 1, EASE), (0.9, 1.04, 0.95), (1.25, 1.04, 0.95, EASE),
                                   (1.5, 1, 1))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye_l"), (0.06, "eye_sad"), (1.35, "eye_l"))},
            "eye_r": {"attachment": attach_keys((0, "eye_r"), (0.06, "eye_sad"), (1.35, "eye_r"))},
            "mouth": {"attachment": attach_keys((0, "mouth"), (0.06, "mouth_sad"), (1.35, "mouth"))},
        },
    }
    return {"standby": standby, "alegria": alegria, "error": error}


# ---------------------------------------------------------------- the crab
#
# Skeleton space y up, origin between its feet. It carries the answer disc
# above its body (the disc's centre 100 units up, radius about 70): the claws
# grip the disc's sides and the eyes on their stalks peek out on either side.

CRAB_BONES = [
    dict(name="root"),
    dict(name="body", parent="root", x=0, y=34, rotation=90, length=40),
    dict(name="leg_l1", parent="root", x=-62, y=26, rotation=-120, length=30),
    dict(name="leg_l2", parent="root", x=-74, y=34, rotation=-140, length=30),
    dict(name="leg_l3", parent="root", x=-82, y=44, rotation=-160, length=30),
    dict(name="leg_r1", parent="root", x=62, y=26, rotation=-60, length=30),
    dict(name="leg_r2", parent="root", x=74, y=34, rotation=-40, length=30),
    dict(name="leg_r3", parent="root", x=82, y=44, rotation=-20, length=30),
    dict(name="arm_l", parent="body", x=14, y=80, rotation=20, length=60),
    dict(name="arm_r", parent="body", x=14, y=-80, rotation=-20, length=60),
    dict(name="claw_l", parent="arm_l", x=64, length=30),
    dict(name="claw_r", parent="arm_r", x=64, length=30),
    dict(name="stalk_l", parent="body", x=26, y=40, rotation=25, length=70),
    dict(name="stalk_r", parent="body", x=26, y=-40, rotation=-25, length=70),
]

CRAB_SLOTS = [
    ("leg_l3", "leg_l3", "leg_l3", ["leg_l3"]),
    ("leg_r3", "leg_r3", "leg_r3", ["leg_r3"]),
    ("leg_l2", "leg_l2", "leg_l2", ["leg_l2"]),
    ("leg_r2", "leg_r2", "leg_r2", ["leg_r2"]),
    ("leg_l1", "leg_l1", "leg_l1", ["leg_l1"]),
    ("leg_r1", "leg_r1", "leg_r1", ["leg_r1"]),
    ("stalk_l", "stalk_l", "stalk_l", ["stalk_l"]),
    ("stalk_r", "stalk_r", "stalk_r", ["stalk_r"]),
    ("arm_l", "arm_l", "arm_l", ["arm_l"]),
    ("arm_r", "arm_r", "arm_r", ["arm_r"]),
    ("claw_l", "claw_l", "claw_l", ["claw_l"]),
    ("claw_r", "claw_r", "claw_r", ["claw_r"]),
    ("body", "body", "body", ["body"]),
    ("mouth", "body", "mouth", ["mouth", "mouth_open", "mouth_sad"]),
    ("knob_l", "stalk_l", "knob_l", ["knob_l"]),
    ("knob_r", "stalk_r", "knob_r", ["knob_r"]),
    ("eye_l", "stalk_l", "eye_l", [("eye_l", "eye_l"), ("eye_closed", "eye_closed_l"), ("eye_happy", "eye_happy_l"),
                                   ("eye_sad", "eye_sad_l")]),
    ("eye_r", "stalk_r", "eye_r", [("eye_r", "eye_r"), ("eye_closed", "eye_closed_r"), ("eye_happy", "eye_happy_r"),
                                   ("eye_sad", "eye_sad_r")]),
]

SHELL, SHELL_LINE, SHELL_LIGHT = "#f25c54", "#a8322c", "#ff9a8a"


class CrabLook(mc.Animal):
    fur = SHELL
    lid_fur = SHELL
    line = SHELL_LINE
    lid_line = "#6a1c18"
    mouth_line = "#6a1c18"


def crab_parts():
    out = {}
    # Body: a wide rounded shell, lighter underside.
    p = Part("body")
    p.shape([(0, -78), (50, -74), (88, -56), (100, -32), (86, -10), (48, 0), (0, 3), (-48, 0), (-86, -10), (-100, -32),
             (-88, -56), (-50, -74)], SHELL, SHELL_LINE, 5, hl=(-50, -60, 22, 8, 0.35), sh=(40, -8, 46, 10, 0.12))
    for x in (-60, -36, 36, 60):
        p.ellipse(x, -44, 4.5, 4, shade(SHELL, 0.8))
    p.ellipse(-78, -26, 11, 7, "#ffb0c0", opacity=0.8)
    p.ellipse(78, -26, 11, 7, "#ffb0c0", opacity=0.8)
    out["body"] = p
    # Mouth on the lower shell, below the disc.
    for kind in ("mouth", "mouth_open", "mouth_sad"):
        m = Part(kind)
        y = -16
        ml = "#6a1c18"
        if kind == "mouth":
            m.line([(-14, y - 3), (-7, y + 3), (0, y + 4), (7, y + 3), (14, y - 3)], ml, 3.5)
        elif kind == "mouth_open":
            m.shape([(-14, y - 4, "c"), (0, y - 2), (14, y - 4, "c"), (9, y + 7), (0, y + 10), (-9, y + 7)], "#7a1f2a",
                    ml, 3)
            m.ellipse(0, y + 5, 6, 3, "#ff8fa0")
        else:
            m.line([(-10, y + 4), (-4, y), (0, y - 1), (4, y), (10, y + 4)], ml, 3.5)
        m.extend([(-16, y - 8), (16, y + 12)], 0)
        out[kind] = m
    # Legs: three pointed legs on each side.
    for k, (x, y) in enumerate(((-62, -26), (-74, -34), (-82, -44)), 1):
        leg = Part("leg_l%d" % k)
        # art space: pointing down and out to the left, the tip on the ground
        ex, ey = x - 46 - 8 * k, 0
        leg.shape([(x + 6, y - 2), (x - 16, y + 2), (ex - 4, ey - 4), (ex, ey, "c"), (x - 8, y + 12), (x + 8, y + 6)],
                  shade(SHELL, 0.95), SHELL_LINE, 4)
        out["leg_l%d" % k] = leg
        out["leg_r%d" % k] = leg.mirrored("leg_r%d" % k)
    # Arms: up from the shoulders to the disc's sides.
    arm = Part("arm_l")
    arm.shape([(-80, -56), (-96, -66), (-108, -92), (-108, -108), (-94, -110), (-90, -92), (-74, -70)], SHELL,
              SHELL_LINE, 4.5, hl=(-100, -90, 3, 8, 0.3))
    out["arm_l"] = arm
    out["arm_r"] = arm.mirrored("arm_r")
    # Claws: a big pincer that grips the disc's edge.
    claw = Part("claw_l")
    claw.shape([(-104, -104), (-124, -112), (-130, -134), (-118, -150), (-96, -152, "c"), (-106, -138), (-104, -126),
                (-86, -124, "c"), (-92, -110)], SHELL, SHELL_LINE, 4.5, hl=(-118, -132, 5, 8, 0.35))
    claw.ellipse(-112, -126, 4, 3, SHELL_LIGHT, opacity=0.9)
    out["claw_l"] = claw
    out["claw_r"] = claw.mirrored("claw_r")
    # Eye stalks and eyes, out beside the disc's upper half.
    stalk = Part("stalk_l")
    stalk.shape([(-40, -66), (-52, -70), (-70, -112), (-78, -124), (-68, -128), (-58, -116), (-32, -72)], SHELL,
                SHELL_LINE, 4)
    out["stalk_l"] = stalk
    out["stalk_r"] = stalk.mirrored("stalk_r")
    eyes = eye_parts(CrabLook)
    ex, ey = 76, -136
    # The round tip of each stalk that holds the eye, so that a closed or happy
    # eye still sits on something.
    knob = Part("knob_l")
    knob.ellipse(-ex, ey, 18.5, 21, SHELL, SHELL_LINE, 4, hl=(-ex - 6, ey - 10, 6, 4, 0.35))
    out["knob_l"] = knob
    out["knob_r"] = knob.mirrored("knob_r")
    for k in ("eye", "eye_closed", "eye_happy", "eye_sad"):
        lid = Part("lid_" + k)
        out[k + "_l"] = moved(eyes[k], -ex, ey, k + "_l")
        right = eyes["eye_sad_r"] if k == "eye_sad" else eyes[k]
        out[k + "_r"] = moved(right, ex, ey, k + "_r")
        del lid
    return out


def crab_animations():
    # standby: the shell bobs, the claws open and close on the disc, the eyes
    # look about on their stalks and blink. 2.4 s.
    standby = {
        "bones": {
            "body": {"translate": keys("translate", (0, 0, 0, EASE), (0.6, -2, 0, EASE), (1.2, 0, 0, EASE),
                                       (1.8, -2, 0, EASE), (2.4, 0, 0))},
            "claw_l": {"rotate": keys("rotate", (0, 0, EASE), (0.5, 8, EASE), (0.8, 0, EASE), (1.7, 0, EASE),
                                      (2.0, 8, EASE), (2.4, 0))},
            "claw_r": {"rotate": keys("rotate", (0, 0, EASE), (0.5, -8, EASE), (0.8, 0, EASE), (1.7, 0, EASE),
                                      (2.0, -8, EASE), (2.4, 0))},
            "stalk_l": {"rotate": keys("rotate", (0, 0, EASE), (1.2, 6, EASE), (2.4, 0))},
            "stalk_r": {"rotate": keys("rotate", (0, 0, EASE), (1.2, 6, EASE), (2.4, 0))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye_l"), (1.9, "eye_closed"), (2.02, "eye_l"))},
            "eye_r": {"attachment": attach_keys((0, "eye_r"), (1.9, "eye_closed"), (2.02, "eye_r"))},
        },
    }
    # caminando: a sideways scuttle, the legs of each side stepping in turn,
    # the shell rocking and bobbing. 0.5 s, loops.
    def step(sign, phase):
        a, b = 14 * sign, -10 * sign
        ks = [(0, a if phase else b, EASE), (0.25, b if phase else a, EASE), (0.5, a if phase else b)]
        return {"rotate": keys("rotate", *ks)}
    walk_bones = {
        "root": {"translate": keys("translate", (0, 0, 0, EASE), (0.125, 0, 5, EASE), (0.25, 0, 0, EASE),
                                   (0.375, 0, 5, EASE), (0.5, 0, 0))},
        "body": {"rotate": keys("rotate", (0, -3, EASE), (0.25, 3, EASE), (0.5, -3))},
        "stalk_l": {"rotate": keys("rotate", (0, 4, EASE), (0.25, -4, EASE), (0.5, 4))},
        "stalk_r": {"rotate": keys("rotate", (0, 4, EASE), (0.25, -4, EASE), (0.5, 4))},
    }
    for k in (1, 2, 3):
        walk_bones["leg_l%d" % k] = step(1, k % 2)
        walk_bones["leg_r%d" % k] = step(-1, (k + 1) % 2)
    caminando = {"bones": walk_bones}
    # alegria: the crab hops, claws snapping up, eyes happy on springy stalks.
    alegria = {
        "bones": {
            "root": {"translate": keys("translate", (0, 0, 0), (0.12, 0, -6, OUT), (0.36, 0, 40, IN), (0.6, 0, 0),
                                       (0.7, 0, -4, OUT), (0.82, 0, 0), (1.2, 0, 0))},
            "arm_l": {"rotate": keys("rotate", (0, 0, EASE), (0.3, -16, EASE), (0.6, 0, EASE), (0.85, -12, EASE),
                                     (1.05, 0), (1.2, 0))},
            "arm_r": {"rotate": keys("rotate", (0, 0, EASE), (0.3, 16, EASE), (0.6, 0, EASE), (0.85, 12, EASE),
                                     (1.05, 0), (1.2, 0))},
            "claw_l": {"rotate": keys("rotate", (0, 0), (0.15, 16), (0.3, 0), (0.45, 16), (0.6, 0), (0.75, 16),
                                      (0.9, 0), (1.2, 0))},
            "claw_r": {"rotate": keys("rotate", (0, 0), (0.15, -16), (0.3, 0), (0.45, -16), (0.6, 0), (0.75, -16),
                                      (0.9, 0), (1.2, 0))},
            "stalk_l": {"scale": keys("scale", (0, 1, 1), (0.36, 1.12, 1, EASE), (0.62, 0.9, 1, EASE),
                                      (0.85, 1.04, 1, EASE), (1.05, 1, 1), (1.2, 1, 1))},
            "stalk_r": {"scale": keys("scale", (0, 1, 1), (0.36, 1.12, 1, EASE), (0.62, 0.9, 1, EASE),
                                      (0.85, 1.04, 1, EASE), (1.05, 1, 1), (1.2, 1, 1))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye_l"), (0.14, "eye_happy"), (1.05, "eye_l"))},
            "eye_r": {"attachment": attach_keys((0, "eye_r"), (0.14, "eye_happy"), (1.05, "eye_r"))},
            "mouth": {"attachment": attach_keys((0, "mouth"), (0.12, "mouth_open"), (1.1, "mouth"))},
        },
    }
    # error: the eye stalks droop and sway no, the claws sink. 1.4 s.
    error = {
        "bones": {
            "stalk_l": {"rotate": keys("rotate", (0, 0, EASE), (0.2, 18, EASE), (0.4, 8, EASE), (0.6, 20, EASE),
                                       (1.2, 20, EASE), (1.4, 0))},
            "stalk_r": {"rotate": keys("rotate", (0, 0, EASE), (0.2, -18, EASE), (0.4, -8, EASE), (0.6, -20, EASE),
                                       (1.2, -20, EASE), (1.4, 0))},
            "body": {"rotate": keys("rotate", (0, 0, EASE), (0.15, 4, EASE), (0.3, -4, EASE), (0.45, 3, EASE),
                                    (0.6, 0), (1.4, 0)),
                     "translate": keys("translate", (0, 0, 0), (0.5, 0, 0, EASE), (0.7, -4, 0), (1.2, -4, 0, EASE),
                                       (1.4, 0, 0))},
            "arm_l": {"rotate": keys("rotate", (0, 0, EASE), (0.3, 10, EASE), (1.2, 10, EASE), (1.4, 0))},
            "arm_r": {"rotate": keys("rotate", (0, 0, EASE), (0.3, -10, EASE), (1.2, -10, EASE), (1.4, 0))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye_l"), (0.06, "eye_sad"), (1.3, "eye_l"))},
            "eye_r": {"attachment": attach_keys((0, "eye_r"), (0.06, "eye_sad"), (1.3, "eye_r"))},
            "mouth": {"attachment": attach_keys((0, "mouth"), (0.06, "mouth_sad"), (1.3, "mouth"))},
        },
    }
    return {"standby": standby, "caminando": caminando, "alegria": alegria, "error": error}


# ---------------------------------------------------------------- the divers
#
# The fox and the rabbit swim high in the water, above the equation: the
# standard rig and pictures under one more bone that draws them at half size
# with their feet 48 units above the origin, so that at their places in the
# scene they float clear of the equation's backdrop.

DIVER_LIFT = 48
DIVER_SCALE = 0.5


def diver(cls):
    animal = cls()
    parts = animal.parts()
    skel = mc.skeleton_for(animal, parts)
    skel = copy.deepcopy(skel)
    skel["_note"] = NOTE
    skel["bones"][0]["parent"] = "float"
    skel["bones"].insert(0, {"name": "float", "y": DIVER_LIFT, "scaleX": DIVER_SCALE, "scaleY": DIVER_SCALE})
    return animal.name, parts, skel


# ---------------------------------------------------------------- output


def write(source, name, parts, skel, preview=None):
    img_dir = os.path.join(source, "assets", "art", "ecuaciones", name, "images")
    os.makedirs(img_dir, exist_ok=True)
    for old in os.listdir(img_dir):
        if old.endswith(".svg"):
            os.remove(os.path.join(img_dir, old))
    for pname, part in parts.items():
        with open(os.path.join(img_dir, pname + ".svg"), "w") as f:
            f.write(part.svg())
    sk_dir = os.path.join(source, "assets", "skeletons", "ecuaciones", name)
    os.makedirs(sk_dir, exist_ok=True)
    with open(os.path.join(sk_dir, name + ".json"), "w") as f:
        json.dump(skel, f, indent=1)
        f.write("\n")
    if preview:
        os.makedirs(preview, exist_ok=True)
        els = []
        for s in skel["slots"]:
            att = s["attachments"][s["attachment"]]
            p = parts[att["image"]]
            els.append("%s%s" % ("<defs>%s</defs>" % "".join(p.defs) if p.defs else "", "\n".join(p.els)))
        with open(os.path.join(preview, name + ".svg"), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="-160 -240 320 360" width="640" height="720">'
                    '<rect x="-160" y="-240" width="320" height="360" fill="#8fd3ff"/>%s</svg>' % "\n".join(els))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("source", nargs="?", default=os.path.normpath(os.path.join(here, "..", "..")))
    ap.add_argument("--preview", help="also write composed setup-pose SVGs of the frogs and the crab here")
    args = ap.parse_args()
    for cls in (Ranita1, Ranita2, Ranita3):
        frog = cls()
        parts = frog.parts()
        write(args.source, frog.name, parts, skeleton(frog.name, FROG_BONES, FROG_SLOTS, parts, frog_animations()),
              args.preview)
    parts = crab_parts()
    write(args.source, "cangrejo", parts, skeleton("cangrejo", CRAB_BONES, CRAB_SLOTS, parts, crab_animations()),
          args.preview)
    for cls in (mc.Zorro, mc.Conejo):
        name, parts, skel = diver(cls)
        write(args.source, name, parts, skel)
    return 0


if __name__ == "__main__":
    sys.exit(main())
