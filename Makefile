# make run   : install what is missing, build, start the program
# make test  : install what is missing, build, run the whole test suite
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The sanitizer targets add theirs here, so that CI's -Werror stays on in their builds too.
SANITIZER_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DQUORVANT_WERROR=ON
endif

.PHONY: deps build run test emulator asan tsan clean bench lint

deps:
	@./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) $(SANITIZER_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(CURDIR)/data && $(CURDIR)/$(BUILD)/quorvant

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

emulator: build
	$(BUILD)/quorvant-emulator

# Every benchmark, then the goals they checked, each beside its figure and baseline. A benchmark
# that ends non-zero or a goal that says FAILED (a run that broke or measured nothing) makes it
# exit non-zero once all have run. A goal MISSED is a figure this machine gave in this run: it is
# listed and counted, and does not fail the target.
bench: SHELL := /bin/bash
bench: build
	@results=$(BUILD)/bench/results.txt; rm -f $$results; failed=""; \
	for b in $(BUILD)/bench/bench_* bench/*.sh; do \
	  [ -e "$$b" ] || continue; echo "== $$b"; \
	  case $$b in *.sh) $$b $(BUILD) 2>&1 | tee -a $$results ;; *) $$b 2>&1 | tee -a $$results ;; esac; \
	  [ "$${PIPESTATUS[0]}" -eq 0 ] || failed="$$failed $$b"; \
	done; \
	echo "== goals"; grep '^goal ' $$results || true; \
	echo "== $$(grep -c '^goal .* MET$$' $$results) met, $$(grep -c '^goal .* MISSED$$' $$results) missed," \
	  "$$(grep -c '^goal [^:]*: FAILED' $$results) failed"; \
	[ -z "$$failed" ] && ! grep -q '^goal [^:]*: FAILED' $$results || { echo "== failed:$$failed"; exit 1; }

asan:
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(MAKE) test BUILD=build-asan SANITIZER_FLAGS="-DQUORVANT_SANITIZE=ON -DQUORVANT_BENCH=OFF"

# Reports inside Qt's own libraries are suppressed by library (tests/tsan.supp); every report in
# our code still fails the run.
tsan:
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp" $(MAKE) test BUILD=build-tsan SANITIZER_FLAGS="-DQUORVANT_TSAN=ON -DQUORVANT_BENCH=OFF"

# clang-format, clang-tidy's dead-code checks and shellcheck over the tracked files.
lint: deps
	BUILD=$(BUILD) ./scripts/check-style.sh

clean:
	rm -rf build build-asan build-tsan

# Fuzz targets of the file readers (clang's libFuzzer; not part of CI). Run one with
#   build-fuzz/fuzz_log_current -max_total_time=300 fuzz/corpus/log_current
FUZZ_SRC = datalog/LogFile.cpp datalog/LogChannels.cpp converter/Commands.cpp datalog/LogDecode.cpp platform/RegularFile.cpp converter/TableFile.cpp converter/SaveFile.cpp platform/SafeSave.cpp
FUZZ_TARGETS = tab_file log_current log_old_magic log_no_magic
.PHONY: fuzz
fuzz:
	@command -v clang++ >/dev/null || { echo "needs clang and libclang-rt-14-dev"; exit 1; }
	mkdir -p build-fuzz
	for t in $(FUZZ_TARGETS); do \
	  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I. \
	    fuzz/$$t.cpp $(FUZZ_SRC) -o build-fuzz/fuzz_$$t || exit 1; \
	done
