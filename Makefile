# Two commands matter: `make run` (set up, build, start the game in a window)
# and `make test` (set up, build, run every test).
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: setup build run test bench contact-sheet clean

setup:
	@./setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/crittermath $(ARGS)

test: build
	@tools/run_tests.sh $(BUILD)

bench: build
	@tools/run_bench.sh $(BUILD)

contact-sheet: build
	@tools/contact_sheet.sh $(BUILD)/assets $(BUILD)/contact-sheet

clean:
	rm -rf $(BUILD) build-asan
