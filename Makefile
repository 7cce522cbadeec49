# The two commands of the README: `make demo` and `make test`.
BUILD       ?= build
WIN_BUILD   ?= build-win
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DEPS  := g++ cmake make libgtest-dev python3
WIN_DEPS    := cmake make g++-mingw-w64-x86-64-posix googletest
TEST_DEPS   := $(BUILD_DEPS) $(WIN_DEPS) wine wine64 groff-base

.PHONY: all build windows demo test deps windows-deps test-deps clean man-check

all: build

deps:
	@tools/install-deps.sh $(BUILD_DEPS)

windows-deps:
	@tools/install-deps.sh $(WIN_DEPS)

test-deps:
	@tools/install-deps.sh $(TEST_DEPS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# segmatch.exe and the Windows-only tests, cross-compiled with mingw-w64.
windows: windows-deps
	cmake -S . -B $(WIN_BUILD) --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS)

demo: build
	@tools/demo.sh $(BUILD)/segmatch

# The native tests, and the end-to-end tests again against segmatch.exe under Wine.
test: CMAKE_FLAGS = -DSEGMATCH_WINDOWS_EXE=$(abspath $(WIN_BUILD))/segmatch.exe
test: test-deps windows build man-check
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The manual page must format without a single groff warning.
man-check: test-deps
	@warnings=$$(groff -ww -man -z segmatch.1 2>&1); \
	if [ -n "$$warnings" ]; then echo "$$warnings"; exit 1; fi; \
	echo "segmatch.1: groff -ww -man clean"

clean:
	rm -rf $(BUILD) $(WIN_BUILD)
