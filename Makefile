# The two commands of the README: `make demo` and `make test`; `make bench` times
# the engines and the whole program against other tools (minutes; not part of test).
BUILD       ?= build
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DEPS  := g++ cmake make libgtest-dev python3
TEST_DEPS   := $(BUILD_DEPS) groff-base
BENCH_DEPS  := $(BUILD_DEPS) libbenchmark-dev libssl-dev zlib1g-dev
BENCH_BUILD ?= $(BUILD)-bench
ENGINE_MIN_TIME ?= 0.2

.PHONY: all build demo test bench deps test-deps bench-deps clean man-check

all: build

deps:
	@tools/install-deps.sh $(BUILD_DEPS)

test-deps:
	@tools/install-deps.sh $(TEST_DEPS)

bench-deps:
	@tools/install-deps.sh $(BENCH_DEPS)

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

# Engine benchmark (own build tree, so the program's build never needs the
# reference libraries), then the whole-program comparison of bench/compare.sh.
bench: bench-deps build
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DSEGMATCH_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target engine_bench
	$(BENCH_BUILD)/bench/engine_bench --benchmark_min_time=$(ENGINE_MIN_TIME)
	bench/compare.sh $(BUILD)/segmatch

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)
