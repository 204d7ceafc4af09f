# A thin front for the CMake build: `make demo` runs Tezo on the virtual receiver,
# `make test` runs every test in a normal and in a sanitizer build, `make bench` prints the
# benchmarks' figures, `make format-check` checks the code's layout and `make format` fixes it.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build build-asan test test-normal test-asan demo bench clean format format-check

all: build

deps:
	@tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTEZO_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j$(JOBS)

test: test-normal test-asan

# What tools/demo.sh runs (TezoConf: the plug-in the box installs; scan-ts for a recording of
# one's own, else the generators), so that the first picture does not wait for the tests;
# `make test` builds the rest.
DEMO_TARGETS = Tezo TezoConf tezo-box tezo-default-conf $(if $(TS),tezo-scan-ts,ttxgen dvbsubgen)

demo: configure
	cmake --build $(BUILD) -j$(JOBS) --target $(DEMO_TARGETS)
	tools/demo.sh $(BUILD)

# The layout of every C and C++ file, as .clang-format says.
format-check: deps
	tools/format-check.sh

format: deps
	tools/format-check.sh --fix

# Figures, not pass or fail: the packet steps, the acquisition against libzvbi in a Release
# build, the line drawing, the DVB subtitles' minute against the teletext acquisition's, and
# the worker on the virtual receiver for WORKER_SECONDS of stream.
WORKER_SECONDS ?= 180
RELEASE_BUILD  ?= build-release

bench: build
	$(BUILD)/tools/bench-teletext/teletext_packet_benchmark
	tools/bench-teletext/bench.sh $(RELEASE_BUILD)
	$(BUILD)/display/benchmarks/display_benchmark
	$(BUILD)/dvbsub/benchmarks/dvbsub_benchmark
	$(BUILD)/tools/bench-dvbsub/dvbsub_minute_benchmark
	tools/bench-worker/bench.py $(BUILD) --seconds $(WORKER_SECONDS)

# The receiver (docs/receiver.md): `make target-check` runs the tests of a PowerPC build under
# qemu, `make target` builds and tests the box's own build, `make package` packs it.
CROSS_BUILD  ?= build-ppc
TARGET_BUILD ?= build-ppc405

.PHONY: target-check target package

target-check: deps
	@tools/install-deps.sh tools/cross/packages-check.txt
	JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" tools/cross/build.sh check $(CROSS_BUILD) $(BUILD)

target: deps
	@tools/install-deps.sh tools/cross/packages-release.txt
	JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" tools/cross/build.sh release $(TARGET_BUILD) $(BUILD)

package: deps
	@tools/install-deps.sh tools/cross/packages-release.txt
	JOBS=$(JOBS) CMAKE_ARGS="$(CMAKE_ARGS)" tools/cross/build.sh release $(TARGET_BUILD) $(BUILD) --no-tests
	tools/package/make-package.sh $(TARGET_BUILD) $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(CROSS_BUILD) $(TARGET_BUILD) $(FUZZ_BUILD)

# Fuzzing (fuzz/): `make fuzz` builds every libFuzzer target with clang and runs each for
# FUZZ_SECONDS; `make test` replays their corpora once.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 20

.PHONY: fuzz

fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEZO_FUZZ=ON $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target $$(cd fuzz/corpus && ls | sed 's/^/fuzz_/')
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
