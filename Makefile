# Set-up, build and test on a Debian machine. `make run` and `make test` are the whole set-up.
BUILD      ?= build
ASAN_BUILD ?= build-asan
DEBUG_BUILD ?= build-debug
TSAN_BUILD ?= build-tsan
CLANG_BUILD ?= build-clang
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings as errors: ON in CI.
WERROR     ?= OFF
# Seconds each harness is fuzzed by `make fuzz`, and how many run at once.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1
# A harness that runs fewer inputs than this in its time fails `make fuzz`.
FUZZ_MIN_RUNS ?= 0
PACKAGES   := cmake g++ make libgtest-dev libbenchmark-dev libedit-dev libpng-dev libgif-dev pkg-config sox python3 pngcheck \
              qt6-base-dev qt6-wayland xvfb xauth imagemagick libzstd-dev parallel libcairo2-dev fonts-dejavu-core \
              libxml2-utils poppler-utils x11-utils \
              pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas python3-matplotlib
# Only `make fuzz` needs these: clang and its libFuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-dev
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps deps-fuzz install-packages configure build run console test test-asan test-debug test-clang test-tsan fuzz bench screenshot clean

all: build

deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(PACKAGES)"

deps-fuzz:
	@$(MAKE) --no-print-directory install-packages WANTED="$(FUZZ_PACKAGES)"

install-packages:
	@missing=""; for p in $(WANTED); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing Debian packages:$$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The desktop program needs a display; without one the console starts instead.
# A display that is named but cannot be opened ends the desktop program with
# status 1 (and its one line) before any window: the console starts then too.
run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): starting the console program instead."; \
	  exec ./$(BUILD)/quillmoor-console; \
	elif [ ! -x ./$(BUILD)/quillmoor ]; then \
	  echo "The desktop program was not built (Qt 6 Widgets not found): starting the console program instead."; \
	  exec ./$(BUILD)/quillmoor-console; \
	else \
	  ./$(BUILD)/quillmoor; status=$$?; \
	  if [ $$status -eq 1 ]; then \
	    echo "Starting the console program instead."; \
	    exec ./$(BUILD)/quillmoor-console; \
	  fi; \
	  exit $$status; \
	fi

console: build
	./$(BUILD)/quillmoor-console

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	tests/whole.sh $(BUILD) $(JOBS)
	$(MAKE) test-debug
	$(MAKE) test-clang
	$(MAKE) test-asan
	$(MAKE) test-tsan

# The code under test is optimised as in a release: under the sanitizers its
# tests then run about a sixth quicker, for a few seconds more of building.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_SANITIZE=ON -DQUILLMOOR_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O2 -g1" -DQUILLMOOR_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The thread pool, the same world on several thread counts and four worlds
# at once, under ThreadSanitizer: only the test program of those is built.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_THREAD_SANITIZE=ON -DQUILLMOOR_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target tests_threads
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j $(JOBS) -R 'PoolTest|Determinism.*_threads([38]|16)|ManyWorlds|UniversalOrder'

# Fuzzes each harness of tests/fuzz for FUZZ_SECONDS with clang's libFuzzer.
fuzz: deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O2 -g" -DQUILLMOOR_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tests/fuzz/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_MIN_RUNS)

# An unoptimised console must print what the release one prints: kernels
# chosen at run time and code built for other targets meet only here.
DEBUG_SCRIPT := run 30 minutes\nsim\ntop\nstats\nbraincode\n
test-debug: build
	cmake -S . -B $(DEBUG_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_BENCH=OFF -DQUILLMOOR_WERROR=$(WERROR)
	cmake --build $(DEBUG_BUILD) -j $(JOBS) --target quillmoor-console
	printf '$(DEBUG_SCRIPT)' | ./$(BUILD)/quillmoor-console --seed 42 > $(DEBUG_BUILD)/release.out
	printf '$(DEBUG_SCRIPT)' | ./$(DEBUG_BUILD)/quillmoor-console --seed 42 > $(DEBUG_BUILD)/debug.out
	cmp $(DEBUG_BUILD)/release.out $(DEBUG_BUILD)/debug.out
	@echo "Debug and release consoles print the same bytes"

# A console built by clang must print and save what the gcc one does: the two
# compilers meet the lane code and the kernels chosen at run time differently.
CLANG_SEEDS := 42 11
test-clang: build deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BENCH=OFF -DQUILLMOOR_WERROR=$(WERROR)
	cmake --build $(CLANG_BUILD) -j $(JOBS) --target quillmoor-console
	tests/sim/same_consoles.sh ./$(BUILD)/quillmoor-console ./$(CLANG_BUILD)/quillmoor-console $(CLANG_BUILD)/compare $(CLANG_SEEDS)

bench: build
	./$(BUILD)/quillmoor_bench

# Remakes docs/desktop.png, the README's picture, with the X server test's own tooling.
screenshot: build
	cd $(BUILD) && QUILLMOOR_SCREENSHOT=$(CURDIR)/docs/desktop.png ./tests_qt --gtest_filter='ScreenTest.*'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEBUG_BUILD) $(CLANG_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
