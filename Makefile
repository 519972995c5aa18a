# Fresh machine: `make test` or `make run` does all set-up first.
BUILD ?= build
JOBS ?= $(shell nproc)
# Most tests wait on simulated device restarts rather than compute: more run than there are cores.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) * 4 )))
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: deps configure build test run bench fuzz clean

deps:
	bash scripts/install-deps.sh

# Configured once: afterwards the build itself configures again when a CMake file changed.
configure: deps
	test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

run: build
	bash scripts/run-demo.sh $(BUILD)

bench: build
	bash scripts/run-bench.sh $(BUILD)

# Every fuzz target for FUZZ_SECONDS each (CI runs them for 20 s).
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DVOR_BUILD_FUZZ=ON -DVOR_BUILD_TESTS=OFF -DVOR_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) build-asan build-tsan $(FUZZ_BUILD)
