# make test:          install what is missing, check the formatting, build, run
#                     every test, then the same tests under the sanitizers and a
#                     short run of every fuzz target (FUZZ_SMOKE_SECONDS each).
# make test-normal:   build/ and its tests only.
# make test-sanitize: the tests built with clang and ASan + UBSan (build-sanitize/).
# make test-tsan:     the tests built with clang and ThreadSanitizer (build-tsan/);
#                     not part of make test.
# make fuzz:          every fuzz target for FUZZ_SECONDS each, FUZZ_JOBS at a time
#                     (built in build-sanitize/ too, under build-sanitize/fuzz/).
# make run:           install what is missing, build the two programs (no test),
#                     start the application over a simulated keyboard (without a
#                     display: the tool's status of it); everything it writes stays
#                     in build/run-simulation/. SCENARIO picks the simulated
#                     keyboard (default customfw, where every section works;
#                     e.g. make run SCENARIO=wireless; the README lists them).
# make install:       build the two programs, then install them under PREFIX
#                     (default /usr/local; DESTDIR is honoured): cmake --install.
# make compile-commands: a compile database with one entry per source file
#                     (build-index/compile_commands.json) for editors and
#                     clang-tidy; build/'s lists the unity build's batches.
BUILD_DIR ?= build
SANITIZE_DIR := build-sanitize
TSAN_DIR := build-tsan
INDEX_DIR := build-index
FUZZ_DIR := $(SANITIZE_DIR)/fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 3
FUZZ_JOBS ?= $(JOBS)
PREFIX ?= /usr/local
SCENARIO ?= customfw
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all setup mcp-sdk configure build programs install test test-normal test-sanitize sanitize-configure test-tsan tsan-configure fuzz-build fuzz fuzz-smoke run format format-check compile-commands clean

all: build

setup:
	@scripts/setup

# The MCP SDK for the interoperability test, fetched here in the setup step
# so that no test reaches the network itself.
mcp-sdk: setup
	@scripts/setup-mcp-sdk

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: setup $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The application and the tool with the libraries they link, and nothing of
# the tests: what make run and make install need.
programs: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target OrvaneRuzezuv orvane

test: format-check test-normal test-sanitize fuzz-smoke

test-normal: build mcp-sdk
	ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure --timeout 600

# Configures the sanitize build when it is missing or predates the fuzz
# targets or the unoptimised test code in it.
sanitize-configure: setup
	@grep -qs '^ORVANE_BUILD_FUZZERS:BOOL=ON' $(SANITIZE_DIR)/CMakeCache.txt && \
	  grep -qs '^ORVANE_TEST_OPTIONS:STRING=-O0' $(SANITIZE_DIR)/CMakeCache.txt || \
	  cmake --preset sanitize -G "$(GENERATOR)"

test-sanitize: sanitize-configure mcp-sdk
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

tsan-configure: setup
	@test -f $(TSAN_DIR)/CMakeCache.txt || cmake --preset tsan -G "$(GENERATOR)"

test-tsan: tsan-configure mcp-sdk
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

fuzz-build: sanitize-configure
	cmake --build --preset sanitize -j $(JOBS) --target fuzzers

fuzz-smoke: fuzz-build
	fuzz/run $(FUZZ_DIR) $(FUZZ_SMOKE_SECONDS) $(JOBS)

fuzz: fuzz-build
	fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

run: programs
	@scripts/run "$(BUILD_DIR)" "$(SCENARIO)"

install: programs
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

SOURCES = git ls-files -z '*.cpp' '*.hpp'

format: setup
	@$(SOURCES) | xargs -0 clang-format -i

# Before anything is built: a source that make format would change fails the
# tests at once, naming the file and line.
format-check: setup
	@$(SOURCES) | xargs -0 clang-format --dry-run --Werror

# Configured only, never built: the database is written at configure time.
compile-commands: setup
	cmake -S . -B $(INDEX_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_UNITY_BUILD=OFF

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(INDEX_DIR)
