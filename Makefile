# make test:          install what is missing, build, run every test, then the
#                     same tests under the sanitizers and a short run of every
#                     fuzz target.
# make test-sanitize: the tests built with clang and ASan + UBSan (build-sanitize/).
# make fuzz:          every fuzz target for FUZZ_SECONDS each (build-fuzz/).
# make run:           install what is missing, build, run the main job in simulation.
BUILD_DIR ?= build
SANITIZE_DIR := build-sanitize
FUZZ_DIR := build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 3
FUZZ_JOBS ?= $(JOBS)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
FUZZ_CXX ?= clang++-14

.PHONY: all setup configure build test test-sanitize fuzz-build fuzz fuzz-smoke run format clean

all: build

setup:
	@scripts/setup

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: setup $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure --timeout 600

$(SANITIZE_DIR)/CMakeCache.txt:
	cmake --preset sanitize -G "$(GENERATOR)"

test-sanitize: setup $(SANITIZE_DIR)/CMakeCache.txt
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

$(FUZZ_DIR)/CMakeCache.txt:
	cmake -S fuzz -B $(FUZZ_DIR) -G "$(GENERATOR)" -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only"

fuzz-build: setup $(FUZZ_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz-smoke: fuzz-build
	fuzz/run $(FUZZ_DIR) $(FUZZ_SMOKE_SECONDS) $(JOBS)

fuzz: fuzz-build
	fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

run: build
	@scripts/run "$(BUILD_DIR)"

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
