# Set-up, build and test on a Debian machine. `make run` and `make test` are the whole set-up.
BUILD      ?= build
ASAN_BUILD ?= build-asan
DEBUG_BUILD ?= build-debug
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES   := cmake g++ make libgtest-dev libbenchmark-dev libedit-dev libpng-dev pkg-config sox python3 pngcheck
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test test-asan test-debug test-tsan bench clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing Debian packages:$$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quillmoor-console

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-debug
	$(MAKE) test-asan
	$(MAKE) test-tsan

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_SANITIZE=ON -DQUILLMOOR_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The thread pool and the same world on every thread count, under
# ThreadSanitizer: only the two test programs that hold them are built.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_THREAD_SANITIZE=ON -DQUILLMOOR_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target tests_toolkit tests_universe
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j $(JOBS) -R 'PoolTest|Determinism.*_threads[38]'

# An unoptimised console must print what the release one prints: kernels
# chosen at run time and code built for other targets meet only here.
DEBUG_SCRIPT := run 30 minutes\nsim\ntop\nstats\nbraincode\n
test-debug: build
	cmake -S . -B $(DEBUG_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_BENCH=OFF
	cmake --build $(DEBUG_BUILD) -j $(JOBS) --target quillmoor-console
	printf '$(DEBUG_SCRIPT)' | ./$(BUILD)/quillmoor-console --seed 42 > $(DEBUG_BUILD)/release.out
	printf '$(DEBUG_SCRIPT)' | ./$(DEBUG_BUILD)/quillmoor-console --seed 42 > $(DEBUG_BUILD)/debug.out
	cmp $(DEBUG_BUILD)/release.out $(DEBUG_BUILD)/debug.out
	@echo "Debug and release consoles print the same bytes"

bench: build
	./$(BUILD)/quillmoor_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEBUG_BUILD) $(TSAN_BUILD)
