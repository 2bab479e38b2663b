# Wraps CMake. `make run` starts quodline on a working copy of examples/;
# `make test` builds with the sanitizers and runs every test; `make preview`
# prints the example jobs headless and renders them to build/preview/preview.pdf;
# `make install` puts the programs and their manual pages under PREFIX (DESTDIR
# honoured); `make fuzz` runs each fuzz target for FUZZ_TIME seconds; `make
# format` and `make lint` format and check the code (neither is part of test).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
RUN_DIR := build/run
TEST_DIR := build/test
FUZZ_DIR := build/fuzz
DATA_DIR := $(RUN_DIR)/data
PREVIEW_DIR := build/preview
FUZZ_TIME ?= 60
# quodlogo refuses an image as soon as its size is known and decodes in a
# bounded process of its own; the image target decodes in the fuzzer's
# process, and a loader may still ask for what a header declares before
# the size is known (BMP's header buffer), taking a refusal as a failed
# load; the memory is not touched. So a single allocation may be of any
# size, may be refused, and only what the fuzzers really use is limited.
FUZZ_MALLOC_MB ?= 1048576
FUZZ_TARGETS := control_record text_file key_decoder numeric_entry logo_band text_codec csv_reader vcard_reader logo_image printer_state

LINT_DIR := build/lint
# The benchmarks' `for (auto _ : state)` loops are Google Benchmark's idiom,
# which the dead-store check takes for a fault.
LINT_FILES := '^(?!.*/tests/bench/).*/(src|tests|fuzz)/.*\.cpp$$'
FORMAT_BASE ?= HEAD

.PHONY: all run test install setup fuzz fuzz-build fuzz-merge clean preview format lint

all: setup
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUODLINE_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

setup:
	@scripts/setup.sh

run: all
	@[ -d $(DATA_DIR) ] || cp -r examples $(DATA_DIR)
	@cd $(DATA_DIR) && ../quodline $(ARGS); status=$$?; \
	if [ -n "$$QUODLINE_PRINTER" ]; then \
	  echo "Printed output went to QUODLINE_PRINTER=$$QUODLINE_PRINTER (from $(DATA_DIR))."; \
	else \
	  echo "Printed output goes to the printer chosen in the printer menu (item 9), at first"; \
	  echo "appended to $(DATA_DIR)/LPT1.PRN. To see that file on paper:"; \
	  echo "  $(RUN_DIR)/quodprint -o printed.pdf $(DATA_DIR)/LPT1.PRN"; \
	  echo "or print every job to a PDF of its own as it is printed:"; \
	  echo "  make run QUODLINE_PRINTER='|../quodprint --state printer.state -o letter.pdf'"; \
	fi; \
	exit $$status

preview: all
	scripts/preview.sh $(RUN_DIR) $(PREVIEW_DIR)

test: setup
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DQUODLINE_SANITIZE=ON -DQUODLINE_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(RUN_DIR) --prefix "$(PREFIX)"

# The fuzzers need clang's libFuzzer; the rest of the build does not. Warnings
# are left to the GCC builds of `make test`.
fuzz-build:
	@scripts/setup.sh fuzz
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUODLINE_FUZZ=ON -DQUODLINE_SANITIZE=ON -DQUODLINE_TESTS=OFF -DQUODLINE_WERROR=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addsuffix _fuzzer,$(FUZZ_TARGETS))

# New inputs collect in $(FUZZ_DIR)/corpus; a crash case is written straight
# into fuzz/corpus/<target>/, where `make test` replays it.
fuzz: fuzz-build
	@failed=""; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t; \
	  echo "== $$t: $(FUZZ_TIME) s"; \
	  ASAN_OPTIONS=allocator_may_return_null=1 $(FUZZ_DIR)/fuzz/$${t}_fuzzer -max_total_time=$(FUZZ_TIME) -timeout=10 -malloc_limit_mb=$(FUZZ_MALLOC_MB) -print_final_stats=1 \
	    -artifact_prefix=fuzz/corpus/$$t/ $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: faults found by:$$failed (cases in fuzz/corpus/)" >&2; exit 1; fi

# Adds to fuzz/corpus/ the inputs of the last runs that reach new code.
fuzz-merge: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t; \
	  $(FUZZ_DIR)/fuzz/$${t}_fuzzer -merge=1 fuzz/corpus/$$t $(FUZZ_DIR)/corpus/$$t || exit 1; \
	done

# Formats the lines changed since FORMAT_BASE (committed or not) by
# .clang-format; the rest of the tree is formatted already.
format:
	@scripts/setup.sh lint
	git clang-format --force $(FORMAT_BASE)

# clang-tidy with the checks of .clang-tidy over every source and test;
# any finding fails.
lint:
	@scripts/setup.sh lint
	cmake -S . -B $(LINT_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	run-clang-tidy -p $(LINT_DIR) -j $(JOBS) -quiet $(LINT_FILES)

clean:
	rm -rf build
