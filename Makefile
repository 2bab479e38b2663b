# Wraps CMake. `make run` starts quodline on a working copy of examples/;
# `make test` builds with the sanitizers and runs every test; `make install`
# puts the programs and their manual pages under PREFIX (DESTDIR honoured).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
RUN_DIR := build/run
TEST_DIR := build/test
DATA_DIR := $(RUN_DIR)/data

.PHONY: all run test install setup clean

all: setup
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUODLINE_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

setup:
	@scripts/setup.sh

run: all
	@[ -d $(DATA_DIR) ] || cp -r examples $(DATA_DIR)
	cd $(DATA_DIR) && exec ../quodline $(ARGS)

test: setup
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DQUODLINE_SANITIZE=ON -DQUODLINE_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(RUN_DIR) --prefix "$(PREFIX)"

clean:
	rm -rf build
