# Two commands matter: `make run` (set up, build, start the game in a window)
# and `make test` (set up, build, run every test).
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

ASAN ?= build-asan
FUZZ_SECONDS ?= 20

WEB ?= build-web
WEB_PORT ?= 8460

.PHONY: setup build build-asan run test bench contact-sheet clean web web-run web-test

setup:
	@./setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The same code with AddressSanitizer, LeakSanitizer and UBSan; it uses the main
# build's assets.
build-asan: build
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCM_SANITIZE=ON -DCM_ASSETS=OFF -DCM_BENCH=OFF \
	  -DCM_ASSET_DIR=$(abspath $(BUILD))/assets >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

run: build
	./$(BUILD)/crittermath $(ARGS)

# Fuzzers first (a bounded run of each), then every test in both trees. The
# sanitizer tree draws with the software GL rasterizing on the calling thread
# (LP_NUM_THREADS=0): LeakSanitizer's exit check stops every thread, and its
# tracer can crash on the rasterizer's worker threads, failing a test that leaks
# nothing.
test: build build-asan
	@BUILD=$(abspath build-fuzz) tools/run_fuzz.sh $(FUZZ_SECONDS)
	@tools/run_tests.sh $(BUILD)
	@LP_NUM_THREADS=0 tools/run_tests.sh $(ASAN)
	@$(MAKE) --no-print-directory web-test

# The web page (WebAssembly) in $(WEB)/page: the libraries are built from
# Debian's sources once and cached (tools/web/build_libs.sh); the assets come
# from the native tree.
web: build
	@./setup.sh web
	@WEB=$(abspath $(WEB)) NATIVE=$(abspath $(BUILD)) JOBS=$(JOBS) tools/web/build_page.sh

# Serves the page on 127.0.0.1 and prints its address.
web-run: web
	@python3 tools/web/serve.py $(WEB)/page --port $(WEB_PORT)

# The page played in headless Chromium, compared with the native build.
web-test: web
	@cd tests/web && npm ci --no-audit --no-fund --silent
	@PAGE=$(abspath $(WEB))/page NATIVE=$(abspath $(BUILD)) node tests/web/run.js

bench: build
	@tools/run_bench.sh $(BUILD)

# Every scene played headless for 20 s by a scripted child: one table of frame
# times, draw calls, scene changes, start-up and memory.
.PHONY: bench-scenes
bench-scenes: build
	@tools/run_scene_bench.sh $(BUILD)

contact-sheet: build
	@tools/contact_sheet.sh $(BUILD)/assets $(BUILD)/contact-sheet

clean:
	rm -rf $(BUILD) $(ASAN) build-fuzz $(WEB)
