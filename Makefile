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
# the worker on the virtual receiver for WORKER_SECONDS of stream, then the box cost (bench-box).
WORKER_SECONDS ?= 180
RELEASE_BUILD  ?= build-release

bench: build
	$(BUILD)/tools/bench-teletext/teletext_packet_benchmark
	tools/bench-teletext/bench.sh $(RELEASE_BUILD)
	$(BUILD)/display/benchmarks/display_benchmark
	$(BUILD)/dvbsub/benchmarks/dvbsub_benchmark
	$(BUILD)/tools/bench-dvbsub/dvbsub_minute_benchmark
	tools/bench-worker/bench.py $(BUILD) --seconds $(WORKER_SECONDS)
	$(MAKE) bench-box

# The receiver (docs/receiver.md): `make target-check` runs the tests of a PowerPC build under
# qemu, `make target` builds and tests the box's own build, `make package` packs it.
CROSS_BUILD  ?= build-ppc
TARGET_BUILD ?= build-ppc405

.PHONY: target-check target package bench-box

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

# What the worker costs the box's 405: the PowerPC worker under qemu-ppc with the project's
# instruction-counting plugin, the box's own build when it is there, else the check build
# (built here without its tests). BOX_WARMUP and BOX_SECONDS: seconds of stream per run.
bench-box: build
	@tools/install-deps.sh tools/cross/packages-check.txt
	@if [ -x $(TARGET_BUILD)/daemon/Tezo ]; then \
		tools/bench-box/bench.py $(BUILD) --ppc-build $(TARGET_BUILD); \
	else \
		JOBS=$(JOBS) tools/cross/build.sh check $(CROSS_BUILD) $(BUILD) --no-tests && \
		tools/bench-box/bench.py $(BUILD) --ppc-build $(CROSS_BUILD); \
	fi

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
