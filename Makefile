# Convenience targets; each installs the Debian packages it needs first.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1

.PHONY: run build check test test-fresh-machine bench fuzz web serve-web deb pictures clean

# Build the demo and start it in a window.
run:
	BUILD_DIR=$(CURDIR)/$(BUILD) scripts/run.sh

# The release build (CMakePresets.json), as run.sh and the test suites make it.
build:
	scripts/deps.sh build window
	cmake -S . --preset release -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The quick loop: the format check, the dev build ($(BUILD)-dev) and the unit tests.
check:
	BUILD_DIR=$(CURDIR)/$(BUILD) scripts/check.sh

# Build everything and run every test suite (SUITES=30-window for one).
test:
	BUILD_DIR=$(CURDIR)/$(BUILD) scripts/test.sh $(SUITES)

# The README's Quick start in a fresh Debian 12 root, and every suite there (as root).
test-fresh-machine:
	BUILD_DIR=$(CURDIR)/$(BUILD) scripts/test.sh --fresh-machine

bench:
	BUILD_DIR=$(CURDIR)/$(BUILD) scripts/bench.sh

# Fuzz the display operations for FUZZ_SECONDS (default 60) with FUZZ_WORKERS
# parallel workers (default 1): make fuzz FUZZ_SECONDS=3600 FUZZ_WORKERS=6
fuzz:
	BUILD_DIR=$(CURDIR)/$(BUILD) scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_WORKERS)

web:
	scripts/web.sh build

serve-web:
	scripts/web.sh serve

deb:
	BUILD_DIR=$(CURDIR)/$(BUILD) scripts/deb.sh

# Regenerate the README's pictures with the project's own renderer.
pictures:
	BUILD_DIR=$(CURDIR)/$(BUILD) scripts/pictures.sh

clean:
	rm -rf $(BUILD) $(BUILD)-dev $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz
