# The two commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
CHECK_DIR := build/check
TSAN_DIR := build/tsan

.PHONY: all run check deps release clean

all: release

deps:
	scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: release
	scripts/run $(RELEASE_DIR)

check: deps
	cmake -S . -B $(CHECK_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTESSEL_SANITIZE=ON
	cmake --build $(CHECK_DIR) -j $(JOBS)
	cd $(CHECK_DIR) && xvfb-run -a ctest --output-on-failure -j $(JOBS) --timeout 300
	# The concurrency tests again under ThreadSanitizer: only their executables are built.
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTESSEL_TSAN=ON -DTESSEL_BENCH=OFF
	cmake --build $(TSAN_DIR) --target tsan_tests -j $(JOBS)
	cd $(TSAN_DIR) && ctest -L tsan --output-on-failure -j $(JOBS) --timeout 300

clean:
	rm -rf build
