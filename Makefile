# The two commands of the README: `make demo` and `make test`.
BUILD       ?= build
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DEPS  := g++ cmake make libgtest-dev python3
TEST_DEPS   := $(BUILD_DEPS) clang libclang-rt-dev
# The second build of `make test`: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and the libFuzzer targets.
ASAN_BUILD   ?= build-asan
FUZZ_SECONDS ?= 15
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
                 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all build demo test deps test-deps clean sanitize-build sanitize fuzz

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

# Every test in the release build; then every test but the multi-gigabyte
# ones under the sanitizers; then each fuzz target for FUZZ_SECONDS.
test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize fuzz

sanitize-build: test-deps
	CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DSEGMATCH_SANITIZE=ON -DSEGMATCH_FUZZ=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

sanitize: sanitize-build
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -LE large

fuzz: sanitize-build
	$(SANITIZER_ENV) fuzz/run.sh $(ASAN_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
