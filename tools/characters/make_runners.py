#!/usr/bin/env python3
"""Writes the three runners of the hurdle race ("koalaat", "conejoat",
"zorroat"): their part pictures (SVG) and their skeleton files.

    tools/characters/make_runners.py [SOURCE_DIR]

The runners are the koala, the rabbit and the fox of the standard set in a
running rig of their own, seen from the side as they run to the right: a
head in profile with the snout and nose in front and one eye showing, the
body leaning into the run with its belly in front, both ears at the back of
the skull, the scarf's end flying behind; the palette, eyes, mouths, arms and
tails are the standard set's (make_characters.py). Each leg has a thigh and a shin with a foot that points forward, so the
knees bend; the near arm swings in front of the body and the far one behind
it, tinted a little darker, as are the far leg and ear. The tail sits behind.

Animations: "standby" (breathing, blinking), "caminando" (walk cycle),
"correr" (run cycle with a flight phase) and "saltar" (a hurdler's leap of one
second that starts and ends in the run's first pose, so that it joins the run
on both sides without a jump in the pose).

Outputs, under SOURCE_DIR (default: the repository this file lives in):
    assets/art/N/images/*.svg       one picture per part
    assets/skeletons/N/N.json       the skeleton
With --preview DIR it also writes a setup-pose SVG per runner.
"""

import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_characters as mc  # noqa: E402

Part, shade, keys, attach_keys, EASE = mc.Part, mc.shade, mc.keys, mc.attach_keys, mc.EASE

# ---------------------------------------------------------------- the rig
#
# Skeleton space: y up, origin at the feet, running towards +x. The upper body
# keeps the standard rig's geometry (so the standard pictures fit it); it
# hangs from a hip bone so that the run's bounce moves everything but the feet'
# reach.

HIP_Y = 46
THIGH = 24
SHIN = 20
LIFT = 12  # the upper body sits this much higher than in the standing rig: longer legs show

BONES = [
    dict(name="root"),
    dict(name="hip", parent="root", y=HIP_Y),
    dict(name="thigh_f", parent="hip", x=-5, rotation=-90, length=THIGH),
    dict(name="shin_f", parent="thigh_f", x=THIGH, length=SHIN),
    dict(name="thigh_n", parent="hip", x=5, rotation=-90, length=THIGH),
    dict(name="shin_n", parent="thigh_n", x=THIGH, length=SHIN),
    dict(name="body", parent="hip", y=30 + LIFT - HIP_Y, rotation=90, length=72),
    dict(name="torso", parent="body", length=80),
    dict(name="tail", parent="body", x=15, y=30, rotation=30, length=60),
    dict(name="arm_f", parent="body", x=70, y=8, rotation=180, length=44),
    dict(name="arm_n", parent="body", x=70, y=-8, rotation=180, length=44),
    dict(name="head", parent="body", x=72, length=130),
    # Both ears rise from the back of the skull, the far one a little forward.
    dict(name="ear_l", parent="head", x=100, y=16, rotation=10, length=40),
    dict(name="ear_r", parent="head", x=100, y=46, rotation=10, length=40),
]

FAR = "C9C9D2FF"  # far limbs: a little darker, so the near ones read in front

# Slots back to front: (slot, bone, setup attachment, [attachments], tint).
SLOTS = [
    ("tail", "tail", "tail", ["tail"], None),
    ("arm_f", "arm_f", "arm", ["arm"], FAR),
    ("thigh_f", "thigh_f", "thigh", ["thigh"], FAR),
    ("shin_f", "shin_f", "shin", ["shin"], FAR),
    ("ear_l", "ear_l", "ear_l", ["ear_l"], FAR),
    ("ear_r", "ear_r", "ear_r", ["ear_r"], None),
    ("thigh_n", "thigh_n", "thigh", ["thigh"], None),
    ("shin_n", "shin_n", "shin", ["shin"], None),
    ("torso", "torso", "torso", ["torso"], None),
    ("scarf", "body", "scarf", ["scarf"], None),
    ("arm_n", "arm_n", "arm", ["arm"], None),
    # The far eye sits behind the head: in profile only the near one shows.
    ("eye_r", "head", "eye", ["eye", "eye_closed", "eye_happy"], None),
    ("head", "head", "head", ["head"], None),
    ("eye_l", "head", "eye", ["eye", "eye_closed", "eye_happy"], None),
    ("mouth", "head", "mouth", ["mouth", "mouth_open"], None),
]

# The arm picture's shoulder (art space) and where the shoulder sits in the rig.
ARM_SHOULDER = (-40, -104)


def bone_world():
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
    """A picture whose centre is at (art_cx, art_cy) in the setup pose, upright."""
    bx, by, br = bone_world()[bone]
    wx, wy = art_cx - bx, -art_cy - by
    a = math.radians(-br)
    lx, ly = wx * math.cos(a) - wy * math.sin(a), wx * math.sin(a) + wy * math.cos(a)
    rot = (-br + 180) % 360 - 180
    return {"image": image, "x": round(lx, 2), "y": round(ly, 2), "rotation": round(rot, 2),
            "width": w, "height": h}


# ---------------------------------------------------------------- pictures


def leg_parts(animal, long_foot):
    """A side-view thigh and a shin with its foot, drawn in place (art space,
    y down) about the near hip at x = 5."""
    fur, line, paw = animal.fur, animal.line, animal.paw
    top, knee = -HIP_Y, -(HIP_Y - THIGH)
    thigh = Part("thigh")
    thigh.shape([(5, top - 9), (15, top - 4), (14, knee), (5, knee + 6), (-4, knee), (-5, top - 4)],
                fur, line, 4, hl=(1, top - 3, 4, 6, 0.3))
    shin = Part("shin")
    fx = 5 + (22 if long_foot else 12)
    fr = 24 if long_foot else 15
    shin.shape([(0, knee - 2), (10, knee - 2), (10, -8), (0, -8)], fur, line, 4)
    shin.ellipse(fx - 4, -6, fr, 7.5, paw, line, 4, hl=(fx - 8, -9, fr * 0.45, 2.5, 0.35))
    if long_foot:
        shin.ellipse(fx + 2, -5, 7, 3.5, "#ffc9d4", opacity=0.9)
    return thigh, shin


def union(p, pieces, fill, line, sw, hl=None):
    """Shapes drawn as one outlined outline: every piece stroked twice as wide,
    then every fill on top, so only the outer edge of the union shows."""
    for kind, args in pieces:
        getattr(p, kind)(*args, fill, line, sw * 2)
    for kind, args in pieces:
        getattr(p, kind)(*args, fill)
    if hl:
        p.ellipse(*hl[:4], "#ffffff", opacity=hl[4])


def side_torso(animal):
    """The body seen from the side: an egg leaning into the run, the light
    belly (or bib) on the front."""
    p = Part("torso")
    p.shape([(2, -113), (24, -106), (38, -82), (40, -52), (30, -28), (2, -20), (-26, -26), (-38, -50),
             (-36, -84), (-22, -106)], animal.fur, animal.line, 4.5, hl=(-14, -94, 12, 12, 0.3),
            sh=(-20, -40, 26, 22, 0.12))
    if animal.name == "zorro":
        p.shape([(18, -108), (34, -86), (33, -66), (24, -52), (16, -70)], animal.light)
    else:
        p.shape([(16, -96), (31, -80), (34, -54), (26, -34), (12, -32), (8, -62)], animal.light)
    return p


def side_scarf(animal):
    """The scarf round the neck, its end flying out behind."""
    p = Part("scarf")
    p.shape([(-24, -100), (-50, -106, "c"), (-64, -92, "c"), (-46, -88), (-24, -92)], shade(animal.scarf, 0.85),
            animal.scarf_line, 3.5)
    p.shape([(-30, -108), (0, -101), (32, -108), (30, -95), (0, -88), (-30, -96)], animal.scarf, animal.scarf_line,
            3.5, hl=(0, -100, 14, 3, 0.3))
    p.ellipse(-26, -100, 7, 6, shade(animal.scarf, 0.85), animal.scarf_line, 3)
    return p


# Where each animal's face pieces sit on its side-view head (art space, before
# the runner's lift): the near eye, the far eye (hidden behind the head) and
# the mouth, all towards the front.
FACE = {
    "koala": dict(eye=(22, -182), mouth=(52, -118)),
    "conejo": dict(eye=(26, -180), mouth=(62, -126)),
    "zorro": dict(eye=(26, -182), mouth=(74, -122)),
}


def side_head(animal):
    """The head in profile, looking towards +x: the skull at the back, the
    snout and nose in front, a cheek below the eye."""
    p = Part("head")
    fur, line, light = animal.fur, animal.line, animal.light
    n = animal.name
    if n == "koala":
        union(p, [("ellipse", (-8, -166, 78, 68)), ("ellipse", (40, -136, 40, 36))], fur, line, 5,
              hl=(-40, -206, 24, 12, 0.3))
        p.ellipse(44, -118, 26, 14, light)
        p.ellipse(4, -142, 11, 7, mc.CHEEK, opacity=0.7)
        # The big dark nose at the front.
        p.shape([(62, -178), (80, -172), (88, -150), (84, -130), (66, -126), (58, -146)], "#3b3540", "#201c24",
                3.5, hl=(72, -162, 5, 7, 0.45))
    elif n == "conejo":
        union(p, [("ellipse", (-10, -168, 68, 66)), ("ellipse", (42, -140, 34, 30))], fur, line, 5,
              hl=(-40, -206, 22, 12, 0.35))
        p.ellipse(52, -132, 18, 13, light)
        for dx, dy in ((50, -134), (56, -128), (46, -128)):
            p.ellipse(dx, dy, 1.4, 1.4, shade(line, 0.9))
        p.ellipse(8, -146, 11, 7, mc.CHEEK, opacity=0.7)
        p.shape([(68, -152), (78, -150), (80, -142), (72, -138), (66, -144)], "#f27b9b", shade("#f27b9b", 0.6),
                2.5)
    else:
        union(p, [("ellipse", (-14, -170, 64, 62)),
                  ("shape", ([(10, -200), (54, -168), (96, -148, "c"), (92, -132), (50, -118), (0, -110)],))],
              fur, line, 5, hl=(-44, -206, 20, 12, 0.3))
        # White cheek and lower jaw, pointing back to a tuft.
        p.shape([(-60, -134, "c"), (-20, -146), (30, -146), (90, -138), (86, -132), (48, -120), (0, -112),
                 (-36, -116)], light)
        p.ellipse(6, -150, 10, 6, mc.CHEEK, opacity=0.7)
        p.ellipse(94, -142, 8, 7, "#2a1a14", shade("#2a1a14", 0.6), 2.5, hl=(92, -145, 3, 2, 0.6))
    return p


def side_ears(animal):
    """The near ear (ear_r) and the far one (ear_l, drawn a little forward and
    tinted by its slot), both rising from the back of the skull."""
    fur, line = animal.fur, animal.line
    n = animal.name
    out = {}
    for name, dx in (("ear_r", 0), ("ear_l", 30)):
        p = Part(name)
        if n == "koala":
            p.shape(mc.fluffy(-46 + dx, -222, 38, 36, 9, 0.08, start=0.2), fur, line, 4.5,
                    hl=(-56 + dx, -236, 12, 8, 0.3))
            p.shape(mc.fluffy(-44 + dx, -220, 23, 21, 8, 0.12, start=0.5), animal.light)
        elif n == "conejo":
            p.shape([(-30 + dx, -212), (-52 + dx, -262), (-72 + dx, -314), (-70 + dx, -338), (-56 + dx, -336),
                     (-34 + dx, -300), (-12 + dx, -256), (-4 + dx, -216)], fur, line, 4.5,
                    hl=(-50 + dx, -296, 5, 16, 0.35))
            p.shape([(-22 + dx, -226), (-40 + dx, -266), (-58 + dx, -316), (-44 + dx, -300), (-24 + dx, -262),
                     (-14 + dx, -228)], "#ffb8c6")
        else:
            p.shape([(-44 + dx, -206), (-50 + dx, -244), (-44 + dx, -286, "c"), (-20 + dx, -250), (-6 + dx, -214)],
                    fur, line, 4.5, hl=(-40 + dx, -240, 5, 14, 0.3))
            p.shape([(-36 + dx, -214), (-40 + dx, -246), (-40 + dx, -268), (-24 + dx, -244), (-14 + dx, -220)],
                    "#fff0dd")
            p.shape([(-49 + dx, -262), (-44 + dx, -286, "c"), (-34 + dx, -270), (-46 + dx, -258)], "#5a3526")
        out[name] = p
    return out


def runner_parts(animal):
    std = animal.parts()
    thigh, shin = leg_parts(animal, animal.name == "conejo")
    out = {
        "tail": std["tail"].mirrored("tail"),
        "torso": side_torso(animal), "scarf": side_scarf(animal), "head": side_head(animal),
        "arm": std["arm_l"], "thigh": thigh, "shin": shin,
    }
    out.update(side_ears(animal))
    out["arm"].name = "arm"
    for k in ("eye", "eye_closed", "eye_happy", "mouth", "mouth_open"):
        out[k] = std[k]
    return out


def placements(animal):
    """Art-space offset of each picture drawn around (0, 0) or moved from its place."""
    up = {s[0]: (0, -LIFT) for s in SLOTS if s[1] not in ("thigh_n", "shin_n", "thigh_f", "shin_f")}
    face = FACE[animal.name]
    up.update({"eye_l": (face["eye"][0], face["eye"][1] - LIFT), "eye_r": (face["eye"][0] - 6, face["eye"][1] - LIFT),
               "mouth": (face["mouth"][0], face["mouth"][1] - LIFT),
               "arm_n": (-ARM_SHOULDER[0] + 8, 4 - LIFT),
               "arm_f": (-ARM_SHOULDER[0] - 8, 4 - LIFT)})
    return up


def skeleton_for(animal, name, parts):
    off = placements(animal)
    slots = []
    for slot, bone, setup, atts, tint in SLOTS:
        entry = {"name": slot, "bone": bone, "attachment": setup, "attachments": {}}
        if tint:
            entry["color"] = tint
        for a in atts:
            part = parts[a]
            x0, y0, x1, y1 = part.raw_box()
            ox, oy = off.get(slot, (0, 0))
            cx, cy = ox + (x0 + x1) / 2, oy + (y0 + y1) / 2
            entry["attachments"][a] = attachment(bone, cx, cy, x1 - x0, y1 - y0, a)
        slots.append(entry)
    bones = []
    for b in BONES:
        e = {"name": b["name"]}
        for k in ("parent", "length", "x", "y", "rotation"):
            if k in b and b[k] != 0:
                e[k] = b[k]
        bones.append(e)
    return {"version": 1, "name": name,
            "_note": "Written by tools/characters/make_runners.py; edit that, not this file.",
            "bones": bones, "slots": slots, "animations": animations()}


# ---------------------------------------------------------------- animations


def cycle(period, phase, values, curve=EASE):
    """Rotation keys of one loop: values at equal steps over the period, the
    loop shifted by phase (0..1); the last key repeats the first."""
    n = len(values)
    shift = int(round(phase * n)) % n
    vals = values[shift:] + values[:shift]
    out = [(period * i / n, vals[i], curve) for i in range(n)]
    out.append((period, vals[0]))
    return keys("rotate", *out)


def bounce(period, low, high, times=2):
    ks = []
    for i in range(times):
        ks += [(period * i / times, 0, low, EASE), (period * (i + 0.5) / times, 0, high, EASE)]
    ks.append((period, 0, low))
    return keys("translate", *ks)


def gait(period, thigh, shin, arm, lean, lift, ear, tail):
    """A walk or run cycle; the lists hold four poses a quarter period apart,
    starting with the near leg reaching forward."""
    return {
        "bones": {
            "hip": {"translate": bounce(period, 0, lift)},
            "body": {"rotate": keys("rotate", (0, lean, EASE), (period / 4, lean + 3, EASE), (period / 2, lean, EASE),
                                    (3 * period / 4, lean + 3, EASE), (period, lean))},
            "head": {"rotate": keys("rotate", (0, -lean * 0.5, EASE), (period / 4, -lean * 0.5 - 2, EASE),
                                    (period / 2, -lean * 0.5, EASE), (3 * period / 4, -lean * 0.5 - 2, EASE),
                                    (period, -lean * 0.5))},
            "thigh_n": {"rotate": cycle(period, 0, thigh)},
            "shin_n": {"rotate": cycle(period, 0, shin)},
            "thigh_f": {"rotate": cycle(period, 0.5, thigh)},
            "shin_f": {"rotate": cycle(period, 0.5, shin)},
            "arm_n": {"rotate": cycle(period, 0.5, arm)},
            "arm_f": {"rotate": cycle(period, 0, arm)},
            "ear_l": {"rotate": cycle(period / 2, 0, [ear, ear * 0.4])},
            "ear_r": {"rotate": cycle(period / 2, 0, [ear * 0.8, ear * 0.2])},
            "tail": {"rotate": cycle(period / 2, 0, [0, tail])},
        },
    }


# Run poses, a quarter period apart: near foot reaching forward, passing under
# the hip, pushing off behind, knee high as it swings forward again.
RUN_THIGH = [52, 6, -50, 10]
RUN_SHIN = [-12, -28, -32, -100]
RUN_ARM = [58, 0, -58, 0]
RUN_LEAN = -12
RUN_T = 0.4


def animations():
    standby = {
        "bones": {
            "torso": {"scale": keys("scale", (0, 1, 1, EASE), (0.75, 1.035, 1.025, EASE), (1.5, 1, 1, EASE),
                                    (2.25, 1.035, 1.025, EASE), (3, 1, 1))},
            "head": {"translate": keys("translate", (0, 0, 0, EASE), (0.75, 2.5, 0, EASE), (1.5, 0, 0, EASE),
                                       (2.25, 2.5, 0, EASE), (3, 0, 0)),
                     "rotate": keys("rotate", (0, 0, EASE), (1.5, 3, EASE), (3, 0))},
            "arm_n": {"rotate": keys("rotate", (0, 0, EASE), (0.75, 5, EASE), (1.5, 0, EASE), (2.25, 5, EASE), (3, 0))},
            "arm_f": {"rotate": keys("rotate", (0, 0, EASE), (0.75, -5, EASE), (1.5, 0, EASE), (2.25, -5, EASE),
                                     (3, 0))},
            "tail": {"rotate": keys("rotate", (0, 0, EASE), (1.5, -7, EASE), (3, 0))},
            "ear_r": {"rotate": keys("rotate", (0, 0), (1.9, 0, EASE), (2.0, -9, EASE), (2.1, 0, EASE),
                                     (2.2, -6, EASE), (2.35, 0), (3, 0))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye"), (2.5, "eye_closed"), (2.62, "eye"))},
            "eye_r": {"attachment": attach_keys((0, "eye"), (2.5, "eye_closed"), (2.62, "eye"))},
        },
    }

    correr = gait(RUN_T, RUN_THIGH, RUN_SHIN, RUN_ARM, RUN_LEAN, 7, 12, 14)
    correr["slots"] = {"mouth": {"attachment": attach_keys((0, "mouth_open"))}}
    caminando = gait(0.9, [24, 4, -24, 4], [-6, -10, -18, -50], [26, 0, -26, 0], -4, 3, 5, 8)

    # saltar: one second, from and back to the run's first pose. A short
    # crouch, the near leg shoots forward and the far one folds back over the
    # hurdle, arms thrown wide, happy eyes at the top; the legs reach down for
    # the landing and the body gives a little as it lands.
    t0 = {"thigh_n": RUN_THIGH[0], "shin_n": RUN_SHIN[0], "thigh_f": RUN_THIGH[2], "shin_f": RUN_SHIN[2],
          "arm_n": RUN_ARM[2], "arm_f": RUN_ARM[0]}

    def rot(bone, *mid):
        return keys("rotate", (0, t0[bone], EASE), *[(t, a, EASE) for t, a in mid], (1.0, t0[bone]))

    saltar = {
        "bones": {
            "hip": {"translate": keys("translate", (0, 0, 0, EASE), (0.1, 0, -6, EASE), (0.25, 0, 6, EASE),
                                      (0.85, 0, 4, EASE), (0.93, 0, -5, EASE), (1.0, 0, 0))},
            "body": {"rotate": keys("rotate", (0, RUN_LEAN, EASE), (0.1, RUN_LEAN - 6, EASE), (0.45, -20, EASE),
                                    (0.8, -4, EASE), (0.93, RUN_LEAN - 4, EASE), (1.0, RUN_LEAN))},
            "head": {"rotate": keys("rotate", (0, 6, EASE), (0.45, 10, EASE), (0.8, 0, EASE), (1.0, 6))},
            "thigh_n": {"rotate": rot("thigh_n", (0.1, 20), (0.3, 80), (0.6, 70), (0.85, 20))},
            "shin_n": {"rotate": rot("shin_n", (0.1, -40), (0.3, -10), (0.6, -6), (0.85, -14))},
            "thigh_f": {"rotate": rot("thigh_f", (0.1, -20), (0.3, -60), (0.6, -30), (0.85, 10))},
            "shin_f": {"rotate": rot("shin_f", (0.1, -40), (0.3, -95), (0.6, -100), (0.85, -40))},
            "arm_n": {"rotate": rot("arm_n", (0.1, -30), (0.35, -110), (0.6, -100), (0.85, -30))},
            "arm_f": {"rotate": rot("arm_f", (0.1, 30), (0.35, 120), (0.6, 110), (0.85, 40))},
            "ear_l": {"rotate": keys("rotate", (0, 0, EASE), (0.3, -14, EASE), (0.7, 16, EASE), (1.0, 0))},
            "ear_r": {"rotate": keys("rotate", (0, 0, EASE), (0.3, -10, EASE), (0.7, 12, EASE), (1.0, 0))},
            "tail": {"rotate": keys("rotate", (0, 0, EASE), (0.35, -18, EASE), (0.75, 14, EASE), (1.0, 0))},
        },
        "slots": {
            "eye_l": {"attachment": attach_keys((0, "eye"), (0.2, "eye_happy"), (0.8, "eye"))},
            "eye_r": {"attachment": attach_keys((0, "eye"), (0.2, "eye_happy"), (0.8, "eye"))},
            "mouth": {"attachment": attach_keys((0, "mouth_open"))},
        },
    }
    return {"standby": standby, "caminando": caminando, "correr": correr, "saltar": saltar}


# ---------------------------------------------------------------- output

RUNNERS = [("koalaat", mc.Koala), ("conejoat", mc.Conejo), ("zorroat", mc.Zorro)]


def preview_svg(animal, parts, skel):
    off = placements(animal)
    els = []
    for s in skel["slots"]:
        p = parts[s["attachment"]]
        ox, oy = off.get(s["name"], (0, 0))
        op = ' opacity="0.85"' if s.get("color") else ""
        els.append('<g transform="translate(%s %s)"%s>%s%s</g>' % (
            mc.fmt(ox), mc.fmt(oy), op, "<defs>%s</defs>" % "".join(p.defs) if p.defs else "", "\n".join(p.els)))
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="-180 -360 360 370" width="360" height="370">'
            '<rect x="-180" y="-360" width="360" height="370" fill="#e8f7ff"/>%s</svg>' % "\n".join(els))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("source", nargs="?", default=os.path.normpath(os.path.join(here, "..", "..")))
    ap.add_argument("--preview", help="also write composed setup-pose SVGs to this folder")
    args = ap.parse_args()
    for name, cls in RUNNERS:
        animal = cls()
        parts = runner_parts(animal)
        img_dir = os.path.join(args.source, "assets", "art", name, "images")
        os.makedirs(img_dir, exist_ok=True)
        for old in os.listdir(img_dir):
            if old.endswith(".svg"):
                os.remove(os.path.join(img_dir, old))
        for pname, part in parts.items():
            with open(os.path.join(img_dir, pname + ".svg"), "w") as f:
                f.write(part.svg())
        skel = skeleton_for(animal, name, parts)
        sk_dir = os.path.join(args.source, "assets", "skeletons", name)
        os.makedirs(sk_dir, exist_ok=True)
        with open(os.path.join(sk_dir, name + ".json"), "w") as f:
            json.dump(skel, f, indent=1)
            f.write("\n")
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            with open(os.path.join(args.preview, name + ".svg"), "w") as f:
                f.write(preview_svg(animal, parts, skel))
    return 0


if __name__ == "__main__":
    sys.exit(main())
