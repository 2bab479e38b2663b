# Wraps CMake. `make run` starts quodline on a working copy of examples/;
# `make test` builds with the sanitizers and runs every test; `make preview`
# prints the example jobs headless and renders them to build/preview/preview.pdf.
JOBS ?= $(shell nproc)
RUN_DIR := build/run
TEST_DIR := build/test
DATA_DIR := $(RUN_DIR)/data
PREVIEW_DIR := build/preview

.PHONY: all run test setup clean preview

all: setup
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUODLINE_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

setup:
	@scripts/setup.sh

run: all
	@[ -d $(DATA_DIR) ] || cp -r examples $(DATA_DIR)
	@cd $(DATA_DIR) && ../quodline $(ARGS); status=$$?; \
	echo "Printed output is appended to $(DATA_DIR)/LPT1.PRN. To see it on paper:"; \
	echo "  $(RUN_DIR)/quodprint -o printed.pdf $(DATA_DIR)/LPT1.PRN"; \
	echo "or print every job to a PDF of its own as it is printed:"; \
	echo "  make run QUODLINE_PRINTER='|../quodprint -o letter.pdf'"; \
	exit $$status

preview: all
	scripts/preview.sh $(RUN_DIR) $(PREVIEW_DIR)

test: setup
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DQUODLINE_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

clean:
	rm -rf build
