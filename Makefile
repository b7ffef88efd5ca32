# Thin wrapper around CMake: `make test` and `make demo` work on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all bootstrap bootstrap-check configure build test demo clean fuzz screenshots check sanitize format-check \
	tidy package vm-test screenshots-x

all: build

bootstrap:
	@bash scripts/bootstrap.sh build

# What make check, make fuzz and make package add to the build's packages.
bootstrap-check:
	@bash scripts/bootstrap.sh check

configure: bootstrap
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@YFSFLASH_SIMULATE=data/demo-drives.ini $(BUILD)/tools/yfstool/yfstool drives
	@echo
	@$(BUILD)/tools/yfstool/yfstool demo

# Everything CI proves: the tests, the same tool through a real kernel in a virtual machine, the
# tests again under the sanitizers, the fuzz targets from the
# seed corpus, the formatting, clang-tidy and the Debian package.
check: bootstrap-check test vm-test sanitize
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=60
	@$(MAKE) --no-print-directory format-check tidy package

# The real tool against simulated drives that Debian's stock kernel presents as /dev/srN, in a
# virtual machine (QEMU without KVM): every family, the faults, and a user without privileges.
vm-test: build
	@bash scripts/bootstrap.sh vm
	@bash tests/vm/run.sh $(BUILD)

# The Debian package in build/packages, checked: its file list, its programs run from a scratch
# root, and lintian.
package: bootstrap-check build
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@bash scripts/check-package.sh $(BUILD)/packages

SANITIZE_BUILD ?= build-asan
sanitize: bootstrap
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DYFS_SANITIZE=ON -DYFS_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

format-check: bootstrap-check
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# clang-tidy over the core and the tool (the Qt binding is checked by the compiler's warnings).
tidy: bootstrap-check configure
	@git ls-files 'src/*.cpp' 'tools/*.cpp' | grep -v '^src/app/qt/' | \
	  xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet 2>/dev/null

# PNG pictures of the real window (offscreen) in build/screenshots.
screenshots: build
	@QT_QPA_PLATFORM=offscreen $(BUILD)/tests/qt/yfsflash_screenshots $(BUILD)/screenshots

# The same on Xvfb with a window manager, as a desktop shows the window, in build/screenshots-x.
screenshots-x: build
	@bash scripts/screenshots-x.sh $(BUILD)/tests/qt/yfsflash_screenshots $(BUILD)/screenshots-x

clean:
	@rm -rf $(BUILD)

# Each fuzz target runs for FUZZ_SECONDS from the seed corpus in fuzz/corpus (clang, ASan, UBSan).
FUZZ_SECONDS ?= 30
FUZZ_BUILD ?= build-fuzz

fuzz: bootstrap-check
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYFS_FUZZ=ON \
	  -DYFS_BUILD_TESTS=OFF -DYFS_BUILD_BENCH=OFF -DYFS_BUILD_GUI=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_container fuzz_params fuzz_buffers
	@for t in container params buffers; do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t && \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 -print_final_stats=1 \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done
