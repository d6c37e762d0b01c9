# Zorvik's front door. `make run` and `make test` do all the set-up on a fresh
# Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)
# The developer's installation directory: `make run` keeps the data files
# here, so `make clean` and a rebuild never lose the user's tokens.
RUN ?= run
# `make install` and `make package` use optimised builds without tests, each
# its own, so that packaging never touches the record of an installation.
RELEASE_BUILD ?= build-release
PACKAGE_BUILD ?= build-package
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build run test bench fuzz screenshots format format-check clean \
        release install uninstall package

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DZORV_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Runs the program from run/, which links to the freshly built files, the same
# way the installed launcher runs it from the user's own directory.
run: build
	@mkdir -p -m 0700 $(RUN)
	@for file in Zorv Zorv.Pdf zorv-eval; do \
	  if [ -e "$(BUILD)/bin/$$file" ]; then ln -sfn "$(abspath $(BUILD))/bin/$$file" "$(RUN)/$$file"; fi; \
	done
	@cd $(RUN) && if [ -x ./Zorv ]; then ./Zorv; else ./zorv-eval; fi

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every benchmark program (build/bench/*_bench), then every benchmark script
# (an executable file in bench/, run as `bench/NAME STAGE_DIR`), each one even
# when one before it failed; then the lines that name a goal, from all of them,
# once more together. The 1,000,000-token cases run unless ZORV_BENCH_LARGE=0.
ZORV_BENCH_LARGE ?= 1
BENCH_LOG = $(BUILD)/bench/results.txt
bench: configure
	@scripts/install-deps bench
	@cmake -S . -B $(BUILD) -DZORV_BENCHMARKS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@export ZORV_BENCH_LARGE=$(ZORV_BENCH_LARGE); : >$(BENCH_LOG); : >$(BENCH_LOG).failed; \
	for b in $(BUILD)/bench/*_bench; do \
	  [ -f "$$b" ] && [ -x "$$b" ] && { "$$b" || echo "$$b" >>$(BENCH_LOG).failed; }; \
	done 2>&1 | tee -a $(BENCH_LOG); \
	for s in bench/*; do \
	  [ -f "$$s" ] && [ -x "$$s" ] && { "$$s" $(BUILD)/bin || echo "$$s" >>$(BENCH_LOG).failed; }; \
	done 2>&1 | tee -a $(BENCH_LOG); \
	echo; echo "make bench: every line with a goal (all of it in $(BENCH_LOG))"; \
	grep -i 'goal' $(BENCH_LOG) | sed 's/\x1b\[[0-9;]*m//g'; \
	if [ -s $(BENCH_LOG).failed ]; then echo "make bench: failed:" $$(cat $(BENCH_LOG).failed) >&2; exit 1; fi

# Each libFuzzer target for FUZZ_TIME seconds under ASan and UBSan (clang).
FUZZ_TIME ?= 60
fuzz: deps
	@FUZZ_TIME=$(FUZZ_TIME) JOBS=$(JOBS) fuzz/run

screenshots: build
	@cmake --build $(BUILD) --target screenshots

RELEASE_CONFIGURE = -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

release: deps
	@cmake -S . -B $(RELEASE_BUILD) $(RELEASE_CONFIGURE) >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)

# `make install PREFIX=$$HOME/.local`; DESTDIR stages the files for a package.
install: release
	@packaging/install-tree install "$(RELEASE_BUILD)" "$(DESTDIR)" "$(PREFIX)"

# Removes what `make install` put in place, given the same PREFIX and DESTDIR.
uninstall:
	@packaging/install-tree uninstall "$(RELEASE_BUILD)" "$(DESTDIR)" "$(PREFIX)"

# A Debian package in build-package/, installed below /usr. Two builds of one
# commit give the same bytes (SOURCE_DATE_EPOCH, else the commit's time).
package: deps
	@cmake -S . -B $(PACKAGE_BUILD) $(RELEASE_CONFIGURE) >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	@clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run -Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD) $(RELEASE_BUILD) $(PACKAGE_BUILD) build-asan build-fuzz
