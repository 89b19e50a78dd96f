# The two set-up commands: `make run` and `make test`. Both install what is
# missing, configure and build first.
BUILD ?= build
JOBS ?= $(shell nproc)
# The fuzz targets build with clang in a folder of their own.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# The example `make run` opens: examples/$(EXAMPLE).kivpat.
EXAMPLE ?= hello

.PHONY: deps configure build run test bench clean fuzz

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	EXAMPLE=$(EXAMPLE) scripts/run $(BUILD)

# scripts/test builds both trees itself, going on past a failed step.
test: configure
	scripts/test $(BUILD)

# The start-up benchmark runs the application, which needs a display.
bench: build
	if [ -z "$${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then \
		xvfb-run -a $(BUILD)/bench/kiv_bench; else $(BUILD)/bench/kiv_bench; fi

clean:
	rm -rf $(BUILD)

# Every fuzz target for FUZZ_SECONDS each, all at once; a failing input is
# kept under $(FUZZ_BUILD)/fuzz-runs/<target>/ and printed.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-14 \
		-DCMAKE_CXX_COMPILER=clang++-14 -DKIV_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)
