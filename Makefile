# Thin front end over CMake: `make run` and `make test` work from a fresh Debian 12 machine.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

run: build
	$(BUILD)/app/dipdesk

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$$(nproc)

bench: build
	$(BUILD)/bench/dipdesk-bench
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/dipdesk-gui-bench

clean:
	rm -rf $(BUILD)
