# Thin front end over CMake: `make run` and `make test` work from a fresh Debian 12 or 13 machine.
BUILD ?= build
CMAKE_FLAGS ?=
# `make fuzz`: every libFuzzer target of tests/fuzz for FUZZ_SECONDS, in a clang build of its own.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_TARGETS = picture cli_args str_to_int

.PHONY: deps configure build run test bench package check-package fuzz clean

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
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/dipdesk-explain-bench
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/dipdesk-report-bench
	bench/cli-run.sh $(BUILD)
	$(BUILD)/bench/dipdesk-python-bench

# The .debs dipdesk-cli (the batch tool alone), dipdesk (the window, which needs it) and
# python3-dipdesk, made by CPack in $(BUILD):
# sudo apt install ./$(BUILD)/dipdesk-cli_*.deb ./$(BUILD)/dipdesk_*.deb
package: build
	cmake --build $(BUILD) --target package

# dipdesk-cli's .deb on a fresh minimal Debian 12 (debootstrap): what it pulls in, no Qt, a
# picture made. As root, from the Debian mirrors apt uses here; a minute or two.
check-package: package
	tests/install/check-fresh-debian.sh $(BUILD)

# A finding stops the run; its input is kept in $(FUZZ_BUILD)/crashes, and running the target on
# that file alone reproduces it. Inputs that found new code stay in $(FUZZ_BUILD)/corpus.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DDIPDESK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) --target dipdesk_fuzz_seeds $(addprefix dipdesk_fuzz_,$(FUZZ_TARGETS))
	rm -rf $(FUZZ_BUILD)/seeds && $(FUZZ_BUILD)/tests/fuzz/dipdesk_fuzz_seeds $(FUZZ_BUILD)/seeds
	mkdir -p $(FUZZ_BUILD)/crashes $(FUZZ_BUILD)/logs
	@for target in $(FUZZ_TARGETS); do \
	  echo "fuzz: $$target for $(FUZZ_SECONDS) s"; mkdir -p $(FUZZ_BUILD)/corpus/$$target; \
	  $(FUZZ_BUILD)/tests/fuzz/dipdesk_fuzz_$$target -max_total_time=$(FUZZ_SECONDS) \
	    -timeout=30 -rss_limit_mb=4096 \
	    -artifact_prefix=$(FUZZ_BUILD)/crashes/$$target- \
	    $(FUZZ_BUILD)/corpus/$$target $(FUZZ_BUILD)/seeds/$$target \
	    > $(FUZZ_BUILD)/logs/$$target.log 2>&1 \
	  && grep '^Done' $(FUZZ_BUILD)/logs/$$target.log \
	  || { tail -n 60 $(FUZZ_BUILD)/logs/$$target.log; exit 1; }; \
	done

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
