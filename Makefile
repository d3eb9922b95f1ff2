# Thin wrapper around CMake; `make test` and `make demo` do every set-up step on a fresh machine.
BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
CMAKE_GEN  := -G Ninja

.PHONY: setup build install test test-plain test-san demo bench fuzz tsan clean

setup:
	@scripts/setup

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The frei0r filter where frei0r hosts look: $(PREFIX)/lib/frei0r-1/tolvar_color.so.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-san: setup
	cmake -S . -B $(BUILD_SAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTOLVAR_SANITIZE=ON -DTOLVAR_BENCH=OFF
	cmake --build $(BUILD_SAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

test: test-plain test-san

# The built-in sample picture through the demo grade: out/tolvar-demo.png and a before/after picture.
demo: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target TolvarColor tolvar
	$(BUILD)/cli/tolvar render

bench: build
	$(BUILD)/bench/tolvar_bench
	$(BUILD)/bench/tolvar_grade_bench
	$(BUILD)/bench/tolvar_road_bench
	$(BUILD)/bench/tolvar_farm_bench
	node bench/browser/grade-page-bench.js $(BUILD)/cli/tolvar

# Only the tests labelled tsan are built and run under ThreadSanitizer.
tsan: setup
	cmake -S . -B $(BUILD_TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_TSAN=ON -DTOLVAR_BENCH=OFF
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target tolvar_tsan_tests
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(BUILD_TSAN) --output-on-failure -j $(JOBS) -L tsan

# A bounded libFuzzer run of every parser of outside input, FUZZ_SECONDS each, over a copy of its seed
# corpus (the copy collects what the run finds). FUZZ_TARGETS picks some: make fuzz FUZZ_TARGETS="pick face".
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= cube grade live compare reference pick face gear ecw widths frames number page http
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTOLVAR_FUZZ=ON -DTOLVAR_BENCH=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target $(patsubst %,tolvar_%_fuzz,$(FUZZ_TARGETS))
	@set -e; for name in $(FUZZ_TARGETS); do \
	  dict=$(CURDIR)/tests/fuzz/$$name.dict; [ -f $$dict ] || dict=$(CURDIR)/tests/fuzz/companion.dict; \
	  case $$name in number) dict=;; esac; \
	  rm -rf $(BUILD_FUZZ)/corpus/$$name && mkdir -p $(BUILD_FUZZ)/corpus && cp -r tests/fuzz/corpus/$$name $(BUILD_FUZZ)/corpus/; \
	  echo "fuzz: $$name for $(FUZZ_SECONDS) s"; \
	  (cd $(BUILD_FUZZ) && tests/fuzz/tolvar_$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	    $${dict:+-dict=$$dict} corpus/$$name); \
	done

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_TSAN) $(BUILD_FUZZ)
