# The two commands of the project: `make run` and `make test`.
BUILD_DIR ?= build/release
TEST_DIR ?= build/test
JOBS ?= $(shell nproc)

.PHONY: run test build deps bench clean

deps:
	@./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./scripts/run-calendar $(BUILD_DIR)

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: build
	./scripts/run-benchmarks $(BUILD_DIR)

clean:
	rm -rf build
