# The two commands: `make run` builds everything and starts the program;
# `make test` builds and runs every test and every benchmark once in a short mode,
# then the tests again in the Release type built with g++ (whose -O3 warnings the other
# builds do not see), then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (built with clang), then fuzzes every file parser for FUZZ_SECONDS each.
JOBS ?= $(shell nproc)
BUILD ?= build
SANBUILD ?= build-san
RELBUILD ?= build-rel

.PHONY: all deps build build-san build-release test test-fast test-release test-san test-fuzz run demo bench clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMU_WERROR=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(SANBUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(SANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEMU_SANITIZE=ON -DEMU_FUZZ=ON -DEMU_WERROR=ON

build-san: deps $(SANBUILD)/build.ninja
	cmake --build $(SANBUILD) -j $(JOBS)

$(RELBUILD)/build.ninja:
	CC=gcc CXX=g++ cmake -S . -B $(RELBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMU_WERROR=ON

build-release: deps $(RELBUILD)/build.ninja
	cmake --build $(RELBUILD) -j $(JOBS)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-release: build-release
	cd $(RELBUILD) && ctest --output-on-failure -j $(JOBS) -LE bench

test-san: build-san
	cd $(SANBUILD) && ctest --output-on-failure -j $(JOBS)

# A short run of every fuzz target, each from its seed folder fuzz/seeds/<name> when there is one,
# with the libFuzzer options of fuzz/seeds/<name>.options (lines not starting with '#') when there are.
FUZZ_SECONDS ?= 20
test-fuzz: build-san
	@for f in $(SANBUILD)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; n=$$(basename $$f); mkdir -p $(SANBUILD)/fuzz-corpus/$$n; \
	  seeds=""; [ -d fuzz/seeds/$$n ] && seeds=fuzz/seeds/$$n; \
	  options=""; [ -f fuzz/seeds/$$n.options ] && options=$$(grep -v '^#' fuzz/seeds/$$n.options); \
	  echo "fuzzing $$n for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=0 $$options $(SANBUILD)/fuzz-corpus/$$n $$seeds 2>$(SANBUILD)/$$n.log \
	    || { tail -50 $(SANBUILD)/$$n.log; exit 1; }; \
	done

test: test-fast test-release test-san test-fuzz

run: build
	@GAME="$(GAME)" bash tools/run.sh $(BUILD)

# The synthetic ROM set of the tests (a BIOS and a cartridge of our own) in a program
# folder of its own, with the emulator started on it; without a display, ten seconds of
# it headless, ending with a screenshot. A run ends with exit code 1.
DEMO ?= $(BUILD)/demo
demo: build
	@mkdir -p $(DEMO)/nvram $(DEMO)/memcard $(DEMO)/config $(DEMO)/hi $(DEMO)/screenshots
	@cp $(BUILD)/bin/dravenlok $(DEMO)/ && rm -rf $(DEMO)/roms && cp -r $(BUILD)/synthetic/folder/roms $(DEMO)/
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ] && [ "$${HANDHELD_HEADLESS:-}" != 1 ]; then \
	  cd $(DEMO) && ./dravenlok joyjoy; \
	else \
	  printf '20 keydown 0x28\n40 keyup 0x28\n60 keydown 0x26\n80 keyup 0x26\n120 keydown 0x25\n140 keyup 0x25\n1000 keydown 0x0d\n1050 keyup 0x0d\n9900 screenshot %s\n10000 close\n' "$(abspath $(DEMO))/screenshots/demo.png" > $(DEMO)/script.txt; \
	  echo "No display: ten seconds of the demo, headless, Start pressed after one (its tone)."; \
	  echo "It leaves $(DEMO)/log.txt, $(DEMO)/demo.wav, $(DEMO)/nvram/joyjoy.nv,"; \
	  echo "$(DEMO)/memcard/MEMCARD.000 and $(DEMO)/screenshots/demo.png."; \
	  cd $(DEMO) && HANDHELD_HEADLESS=1 HANDHELD_SCRIPT=script.txt HANDHELD_WAV=demo.wav ./dravenlok joyjoy; \
	fi; status=$$?; [ $$status -le 1 ]

# Every benchmark in full; fails when one fails (the others still run).
bench: build
	@failed=""; ran=0; \
	for b in $(BUILD)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; ran=$$((ran + 1)); echo "== $$(basename $$b)"; \
	  "$$b" || failed="$$failed $$(basename $$b)"; \
	done; \
	[ $$ran -gt 0 ] || { echo "no benchmark is built (Google Benchmark missing?)"; exit 1; }; \
	[ -z "$$failed" ] || { echo "failed:$$failed"; exit 1; }

clean:
	rm -rf $(BUILD) $(SANBUILD) $(RELBUILD)
