# The two commands: `make run` builds everything and starts the program;
# `make test` builds and runs every test, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (built with clang).
JOBS ?= $(shell nproc)
BUILD ?= build
SANBUILD ?= build-san

.PHONY: all deps build build-san test test-fast test-san run bench clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(SANBUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(SANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEMU_SANITIZE=ON -DEMU_FUZZ=ON

build-san: deps $(SANBUILD)/build.ninja
	cmake --build $(SANBUILD) -j $(JOBS)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-san: build-san
	cd $(SANBUILD) && ctest --output-on-failure -j $(JOBS)

test: test-fast test-san

run: build
	@bash tools/run.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD) $(SANBUILD)
