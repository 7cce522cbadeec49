# The two commands of the README: `make demo` and `make test`; `make bench` times
# the engines and the whole program against other tools (minutes; not part of test);
# `make package` makes the Debian package and the Windows zip in $(DIST).
BUILD       ?= build
WIN_BUILD   ?= build-win
TSAN_BUILD  ?= build-tsan
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DEPS  := g++ cmake make libgtest-dev python3
WIN_DEPS    := cmake make g++-mingw-w64-x86-64-posix googletest groff-base
PKG_DEPS    := $(BUILD_DEPS) $(WIN_DEPS) dpkg-dev
TEST_DEPS   := $(PKG_DEPS) wine wine64 clang libclang-rt-dev tmux dcfldd dc3dd hashdeep libxml2-utils
DIST        ?= dist
BENCH_DEPS  := $(BUILD_DEPS) libbenchmark-dev libssl-dev zlib1g-dev
BENCH_BUILD ?= $(BUILD)-bench
ENGINE_MIN_TIME ?= 0.2
# The second build of `make test`: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and the libFuzzer targets.
ASAN_BUILD   ?= build-asan
FUZZ_SECONDS ?= 15
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
                 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all configure program build windows-configure windows demo package test bench deps \
        windows-deps package-deps test-deps bench-deps clean man-check sanitize-build sanitize fuzz \
        test-tsan

all: build

deps:
	@tools/install-deps.sh $(BUILD_DEPS)

windows-deps:
	@tools/install-deps.sh $(WIN_DEPS)

package-deps:
	@tools/install-deps.sh $(PKG_DEPS)

test-deps:
	@tools/install-deps.sh $(TEST_DEPS)

bench-deps:
	@tools/install-deps.sh $(BENCH_DEPS)

configure: deps
	@tools/quietly.sh "configure $(BUILD)" cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

# The program alone, none of the tests: all that `make demo` and `make package` need.
program: configure
	@tools/quietly.sh "build $(BUILD)/segmatch" cmake --build $(BUILD) -j $(JOBS) --target segmatch

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# segmatch.exe and the Windows-only tests, cross-compiled with mingw-w64.
windows-configure: windows-deps
	@tools/quietly.sh "configure $(WIN_BUILD)" cmake -S . -B $(WIN_BUILD) --no-warn-unused-cli \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release

windows: windows-configure
	cmake --build $(WIN_BUILD) -j $(JOBS)

demo: program
	@tools/demo.sh $(BUILD)/segmatch

# segmatch_<version>_<arch>.deb of the program in $(BUILD) and
# segmatch-<version>-win64.zip of segmatch.exe in $(WIN_BUILD), both in $(DIST).
# cpack builds nothing (see cmake/packaging.cmake): the programs and the
# zip's text files (CR LF) are built here, none of the tests.
package: package-deps program windows-configure
	@tools/quietly.sh "build $(WIN_BUILD)/segmatch.exe" \
	  cmake --build $(WIN_BUILD) -j $(JOBS) --target segmatch zip_texts
	@rm -rf $(DIST) $(BUILD)/cpack $(WIN_BUILD)/cpack && mkdir -p $(DIST)
	@tools/quietly.sh "package $(BUILD)" cpack --config $(BUILD)/CPackConfig.cmake -B $(abspath $(BUILD))/cpack
	@tools/quietly.sh "package $(WIN_BUILD)" cpack --config $(WIN_BUILD)/CPackConfig.cmake -B $(abspath $(WIN_BUILD))/cpack
	@mv $(BUILD)/cpack/*.deb $(WIN_BUILD)/cpack/*.zip $(DIST)/
	@ls -1 $(DIST)/*

# Every test in the release build, with the end-to-end tests again against
# segmatch.exe under Wine and the tests of the packages in $(DIST); then every
# test but the multi-gigabyte ones under the sanitizers; then each fuzz target
# for FUZZ_SECONDS.
test: CMAKE_FLAGS = -DSEGMATCH_WINDOWS_EXE=$(abspath $(WIN_BUILD))/segmatch.exe \
                    -DSEGMATCH_PACKAGE_DIR=$(abspath $(DIST))
test: test-deps windows build man-check package
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize fuzz test-tsan

sanitize-build: test-deps
	CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DSEGMATCH_SANITIZE=ON -DSEGMATCH_FUZZ=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

sanitize: sanitize-build
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -LE large

fuzz: sanitize-build
	$(SANITIZER_ENV) fuzz/run.sh $(ASAN_BUILD) $(FUZZ_SECONDS)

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

# Engine benchmark (own build tree, so the program's build never needs the
# reference libraries), then the whole-program comparison of bench/compare.sh.
bench: bench-deps build
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DSEGMATCH_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target engine_bench
	$(BENCH_BUILD)/bench/engine_bench --benchmark_min_time=$(ENGINE_MIN_TIME)
	bench/compare.sh $(BUILD)/segmatch

clean:
	rm -rf $(BUILD) $(WIN_BUILD) $(BENCH_BUILD) $(ASAN_BUILD) $(DIST)
	rm -rf $(BUILD) $(TSAN_BUILD)
