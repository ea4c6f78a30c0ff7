# Front door: `make demo` installs the demo product under Wine, `make test`
# runs every test on a fresh machine, `make build` builds both presets.

JOBS ?= $(shell nproc)

.PHONY: all build demo test bootstrap native win64 asan fuzz test-native test-win64 test-asan clean

all: build

bootstrap:
	scripts/bootstrap

native:
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

# The build runs oxpack.exe under Wine for the test fixtures: the prefix is
# made first, once, rather than by the first of several parallel steps.
win64:
	scripts/build-libjpeg-win64
	scripts/wine-prefix
	cmake --preset win64 >/dev/null
	cmake --build --preset win64 -j $(JOBS)

asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

build: native win64

# The fuzz harnesses with libFuzzer and the sanitizers, each run for
# FUZZ_TIME seconds, FUZZ_PARALLEL at a time (see scripts/fuzz).
FUZZ_TIME ?= 60
FUZZ_PARALLEL ?= 1
fuzz: bootstrap
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz --target fuzz_harnesses -j $(JOBS)
	scripts/fuzz -p $(FUZZ_PARALLEL) $(FUZZ_TIME)

test-native: native
	ctest --preset native -j $(JOBS)

test-asan: asan
	ctest --preset asan -j $(JOBS)

test-win64: win64
	xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset win64 -j $(JOBS)

# The demo's installers are built with the Linux build's qvbuild.
demo: bootstrap
	cmake --preset native >/dev/null
	cmake --build --preset native --target qvbuild -j $(JOBS)
	$(MAKE) win64
	cmake --build --preset win64 --target demo -j $(JOBS)
	examples/demo/run-demo build/win64

test: bootstrap
	$(MAKE) test-native test-asan test-win64

clean:
	rm -rf build/native build/win64 build/asan build/fuzz
