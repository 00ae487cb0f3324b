#!/bin/sh
# Runs a program built by emcc under the system's node: configure checks and
# the web tests' helpers. Node 20 refuses the thread flags emcmake would pass,
# and its own fetch must stay off so emscripten's loader reads files from disk.
NODE_PATH="${NODE_PATH:-/usr/share/nodejs}" exec node --no-experimental-fetch "$@"
