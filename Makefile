# The two set-up commands of the README, plus benchmarks.
JOBS ?= $(shell nproc)
.PHONY: run test bench deps release ci fuzz

deps:
	./scripts/install-deps

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: release
	./scripts/run-game

ci: deps
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS)

test: ci
	ctest --preset ci -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (default 300), on the corpus the tests keep growing.
FUZZ_SECONDS ?= 300
fuzz: ci
	./scripts/run-fuzz build/ci/fuzz $(FUZZ_SECONDS)

bench: release
	./scripts/run-bench
