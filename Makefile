# The two set-up commands: `make run` and `make test`. Both install what is
# missing, configure and build first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run $(BUILD)

test: build
	scripts/test $(BUILD)

# The start-up benchmark runs the application, which needs a display.
bench: build
	if [ -z "$${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then \
		xvfb-run -a $(BUILD)/bench/kiv_bench; else $(BUILD)/bench/kiv_bench; fi

clean:
	rm -rf $(BUILD)
