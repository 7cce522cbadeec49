# The two commands of the README: `make demo` and `make test`.
BUILD       ?= build
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DEPS  := g++ cmake make libgtest-dev python3
TEST_DEPS   := $(BUILD_DEPS) groff-base

.PHONY: all build demo test deps test-deps clean man-check

all: build

deps:
	@tools/install-deps.sh $(BUILD_DEPS)

test-deps:
	@tools/install-deps.sh $(TEST_DEPS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@tools/demo.sh $(BUILD)/segmatch

test: test-deps build man-check
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The manual page must format without a single groff warning.
man-check: test-deps
	@warnings=$$(groff -ww -man -z segmatch.1 2>&1); \
	if [ -n "$$warnings" ]; then echo "$$warnings"; exit 1; fi; \
	echo "segmatch.1: groff -ww -man clean"

clean:
	rm -rf $(BUILD)
