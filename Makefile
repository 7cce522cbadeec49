# The two commands of the README: `make demo` and `make test`.
BUILD       ?= build
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DEPS  := g++ cmake make libgtest-dev python3
TEST_DEPS   := $(BUILD_DEPS)

.PHONY: all build demo test deps test-deps clean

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

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
