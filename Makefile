# The two commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
CHECK_DIR := build/check
# Line tables are enough for the file and line in sanitizer reports, and cost
# a fraction of full debug information to compile and link; DEBUG_INFO=-g for
# a debugger.
DEBUG_INFO ?= -g1
TSAN_DIR := build/tsan
# The sanitized checks are built by clang, which compiles them in about 40 %
# less time than g++ and keeps make check inside its budget on two cores. g++
# builds the ThreadSanitizer checks (faster than clang there, and the libraries
# keep compiling under g++ in every check) and the release.
CHECK_COMPILERS ?= -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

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
	cmake -S . -B $(CHECK_DIR) -G Ninja $(CHECK_COMPILERS) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(DEBUG_INFO) -O1" -DTESSEL_SANITIZE=ON -DTESSEL_PLAIN_JOBS=$(JOBS)
	cmake --build $(CHECK_DIR) -j $(JOBS)
	# The concurrency tests again under ThreadSanitizer: only their executables
	# are built, at the lowest priority while the tests above run, so the build
	# takes the time the tests leave the cores idle (waiting for X, for a child
	# process, for a deadline) and gives way to them otherwise.
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(DEBUG_INFO) -O1" -DTESSEL_TSAN=ON -DTESSEL_BENCH=OFF
	nice -n 19 cmake --build $(TSAN_DIR) --target tsan_tests -j $(JOBS) >$(TSAN_DIR)/tsan-build.log 2>&1 & built=$$!; \
	  (cd $(CHECK_DIR) && xvfb-run -a ctest --output-on-failure -j $(JOBS) --timeout 300); tested=$$?; \
	  wait $$built; made=$$?; cat $(TSAN_DIR)/tsan-build.log; [ $$tested -eq 0 ] && [ $$made -eq 0 ]
	cd $(TSAN_DIR) && ctest -L tsan --output-on-failure -j $(JOBS) --timeout 300

clean:
	rm -rf build
