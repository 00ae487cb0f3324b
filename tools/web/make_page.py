#!/usr/bin/env python3
"""Assembles the web page folder: the page's own files (web/), the app's module
(crittermath.js and .wasm), the built assets, the icons made from web/icon.svg,
and files.json, the versioned list of every file with its size, content hash
and the picture density it serves (1, 2 or both). The service worker is named
by the list's version so an update replaces its cache whole."""
import argparse, hashlib, json, os, shutil, subprocess, sys

ap = argparse.ArgumentParser()
ap.add_argument("--src", required=True)      # web/
ap.add_argument("--module", required=True)   # folder of crittermath.js/.wasm
ap.add_argument("--assets", required=True)   # the native tree's built assets
ap.add_argument("--out", required=True)
ap.add_argument("--code", default=None)      # the source tree: files per scene
a = ap.parse_args()

out = a.out
os.makedirs(out, exist_ok=True)

def copy_if_changed(src, dst):
    if os.path.exists(dst):
        s, d = os.stat(src), os.stat(dst)
        if s.st_size == d.st_size and int(s.st_mtime) <= int(d.st_mtime):
            return
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    shutil.copy2(src, dst)

# Pictures, sounds, fonts, skeletons and atlas maps: what the app opens.
KEEP = (".png", ".ogg", ".ttf", ".json")
wanted = set()
for root, _, names in os.walk(a.assets):
    for n in names:
        if n.endswith(KEEP):
            rel = os.path.relpath(os.path.join(root, n), a.assets)
            wanted.add(rel)
            copy_if_changed(os.path.join(root, n), os.path.join(out, "assets", rel))
# Files of an earlier build that the assets no longer have.
for root, _, names in os.walk(os.path.join(out, "assets")):
    for n in names:
        rel = os.path.relpath(os.path.join(root, n), os.path.join(out, "assets"))
        if rel not in wanted:
            os.remove(os.path.join(root, n))

for n in ("crittermath.js", "crittermath.wasm"):
    copy_if_changed(os.path.join(a.module, n), os.path.join(out, n))
for n in os.listdir(a.src):
    if n != "sw.js":
        copy_if_changed(os.path.join(a.src, n), os.path.join(out, n))

icon = os.path.join(a.src, "icon.svg")
for px in (192, 512):
    dst = os.path.join(out, f"icon-{px}.png")
    if not os.path.exists(dst) or os.stat(dst).st_mtime < os.stat(icon).st_mtime:
        subprocess.run(["rsvg-convert", "-w", str(px), "-h", str(px), icon, "-o", dst], check=True)

def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()

files = []
for root, _, names in os.walk(out):
    for n in names:
        rel = os.path.relpath(os.path.join(root, n), out).replace(os.sep, "/")
        if rel in ("sw.js", "files.json"):
            continue
        density = 0
        if rel.startswith("assets/1x/"):
            density = 1
        elif rel.startswith("assets/") and rel.endswith((".png", ".json")) and \
                os.path.exists(os.path.join(out, "assets", "1x", rel[len("assets/"):])):
            density = 2
        p = os.path.join(out, rel)
        entry = {"path": rel, "size": os.path.getsize(p), "hash": digest(p)[:16], "density": density}
        # The voice's clips serve one language each: the page keeps only its own.
        if rel.startswith("assets/voice/") and rel.count("/") == 3:
            entry["lang"] = rel.split("/")[2]
        files.append(entry)
files.sort(key=lambda f: f["path"])
version = hashlib.sha256(json.dumps(files, sort_keys=True).encode()).hexdigest()[:16]
with open(os.path.join(a.src, "sw.js")) as f:
    sw = f.read().replace("@VERSION@", version)
with open(os.path.join(out, "sw.js"), "w") as f:
    f.write(sw)
# The files each scene opens, for the page to fetch before the scene is
# entered: a scene's code (games/<scene>/, scenes/<scene>.cpp) names its
# pictures by folder ("barcas/cesta.png"); the scene's files are those
# folders' files and their atlas pages. What this misses is fetched when
# opened.
scenes = {}
if a.code:
    import re
    sources = {}
    gdir = os.path.join(a.code, "games")
    for d in sorted(os.listdir(gdir)):
        if os.path.isdir(os.path.join(gdir, d)):
            sources[d] = [os.path.join(gdir, d, n) for n in os.listdir(os.path.join(gdir, d)) if n.endswith((".cpp", ".h"))]
    sdir = os.path.join(a.code, "scenes")
    for n in sorted(os.listdir(sdir)):
        if n.endswith(".cpp"):
            sources[n[:-4]] = [os.path.join(sdir, n)]
    tops = {f["path"].split("/")[1] for f in files if f["path"].startswith("assets/") and f["path"].count("/") >= 2}
    for scene, paths in sources.items():
        text = "".join(open(p, encoding="utf-8").read() for p in paths)
        folders = sorted({m for m in re.findall(r'"([A-Za-z0-9_]+)/', text) if m in tops and m not in ("1x", "atlas", "mp3", "fonts")})
        picked = []
        for i, f in enumerate(files):
            rel = f["path"][len("assets/"):] if f["path"].startswith("assets/") else None
            if rel is None or not rel.endswith(".png") and not rel.endswith(".json"):
                continue
            if rel.startswith("1x/"):
                rel = rel[3:]
            for folder in folders:
                if rel.startswith(folder + "/") or rel.startswith("atlas/" + folder + "-") or rel == "atlas/" + folder + ".json":
                    picked.append(i)
                    break
        # A game's sentence and the words of a calculation, which it says as
        # soon as it is entered (the numbers are small and fetched when said).
        said = [i for i, f in enumerate(files) if f["path"].startswith("assets/voice/")]
        if any(files[i]["path"].endswith("/say_" + scene + ".ogg") for i in said):
            words = ("say_" + scene + ".ogg", "plus.ogg", "minus.ogg", "times.ogg", "equals.ogg")
            picked += [i for i in said if files[i]["path"].rsplit("/", 1)[-1] in words]
        if picked:
            scenes[scene] = picked
with open(os.path.join(out, "files.json"), "w") as f:
    json.dump({"version": version, "files": files, "scenes": scenes}, f, separators=(",", ":"))
total = sum(f["size"] for f in files)
print(f"page: {len(files)} files, {total / 1e6:.1f} MB, version {version}")
