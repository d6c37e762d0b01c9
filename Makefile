# Zorvik's front door. `make run` and `make test` do all the set-up on a fresh
# Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench fuzz screenshots format format-check clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Runs the program from its staged installation directory.
run: build
	@cd $(BUILD)/bin && if [ -x ./Zorv ]; then ./Zorv; else ./zorv-eval; fi

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

# Each libFuzzer target for FUZZ_TIME seconds under ASan and UBSan (clang).
FUZZ_TIME ?= 60
fuzz: deps
	@FUZZ_TIME=$(FUZZ_TIME) JOBS=$(JOBS) fuzz/run

screenshots: build
	@cmake --build $(BUILD) --target screenshots

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	@clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run -Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD) build-asan build-fuzz
