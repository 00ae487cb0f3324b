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
        files.append({"path": rel, "size": os.path.getsize(p), "hash": digest(p)[:16], "density": density})
files.sort(key=lambda f: f["path"])
version = hashlib.sha256(json.dumps(files, sort_keys=True).encode()).hexdigest()[:16]
with open(os.path.join(out, "files.json"), "w") as f:
    json.dump({"version": version, "files": files}, f, separators=(",", ":"))
with open(os.path.join(a.src, "sw.js")) as f:
    sw = f.read().replace("@VERSION@", version)
with open(os.path.join(out, "sw.js"), "w") as f:
    f.write(sw)
total = sum(f["size"] for f in files)
print(f"page: {len(files)} files, {total / 1e6:.1f} MB, version {version}")
