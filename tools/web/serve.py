#!/usr/bin/env python3
"""Serves the web page on 127.0.0.1 (the address is printed): `make web-run`.
Scripts for the page's automation driver may be put beside the page (the
folder given by --scripts is served at the page's level as well)."""
import argparse, functools, http.server, os, sys

ap = argparse.ArgumentParser()
ap.add_argument("dir")
ap.add_argument("--port", type=int, default=8460)
ap.add_argument("--scripts", default=None)
a = ap.parse_args()

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json", ".json": "application/json"}

    def translate_path(self, path):
        p = super().translate_path(path)
        if a.scripts and not os.path.exists(p):
            alt = os.path.join(a.scripts, os.path.relpath(p, a.dir))
            if os.path.exists(alt):
                return alt
        return p

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass

if not os.path.exists(os.path.join(a.dir, "index.html")):
    sys.exit(f"no page in {a.dir}: run `make web` first")
srv = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), functools.partial(Handler, directory=a.dir))
print(f"Critter Math Park: http://127.0.0.1:{srv.server_address[1]}/", flush=True)
try:
    srv.serve_forever()
except KeyboardInterrupt:
    pass
