# The two commands of the README: `make demo` and `make test`.
BUILD       ?= build
TSAN_BUILD  ?= build-tsan
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DEPS  := g++ cmake make libgtest-dev python3
TEST_DEPS   := $(BUILD_DEPS) groff-base

.PHONY: all build demo test test-tsan deps test-deps clean man-check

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
	$(MAKE) --no-print-directory test-tsan

# The thread tests again, built with ThreadSanitizer: any data race fails them.
test-tsan: test-deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEGMATCH_TSAN=ON >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target pipeline_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(TSAN_BUILD)/tests/pipeline_tests

# The manual page must format without a single groff warning.
man-check: test-deps
	@warnings=$$(groff -ww -man -z segmatch.1 2>&1); \
	if [ -n "$$warnings" ]; then echo "$$warnings"; exit 1; fi; \
	echo "segmatch.1: groff -ww -man clean"

clean:
	rm -rf $(BUILD) $(TSAN_BUILD)
