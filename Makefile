# The two everyday commands. `make demo` builds and starts the module menu in the demo
# installation; `make test` installs what is missing, builds with sanitizers, runs every
# test through CTest, then replays every fuzz target's corpus and regression inputs.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 2
# WERROR=ON makes every warning an error (the CI build, .ci/run).
WERROR ?= OFF
DEMO ?= $(CURDIR)/demo

.PHONY: all build demo test soak golden bootstrap fuzz fuzz-build bench package clean

all: build

bootstrap:
	@sh scripts/bootstrap.sh

build: bootstrap
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS)

demo: build
	@sh scripts/demo.sh build/bin "$(DEMO)"

test: bootstrap
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=$(WERROR) >/dev/null
	@cmake --build build-test -j $(JOBS)
	@cd build-test && ctest --output-on-failure -j $(JOBS) --timeout 600
	@$(MAKE) --no-print-directory fuzz-build
	@cd build-fuzz && ctest -L fuzz --output-on-failure -j $(JOBS)

# Writes the golden screens of tests/golden/ anew from what the programs show now, after an
# intended change of a screen; read their diff before committing it.
golden: bootstrap
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=$(WERROR) >/dev/null
	@cmake --build build-test -j $(JOBS)
	@cd build-test && QPAY_GOLDEN=update ctest -R '^Screens/GoldenScreens' -j $(JOBS) --output-on-failure
	@git status --short tests/golden

# The long forms of the trials (tests/trials): a thousand kills, every call of the tools'
# building commands failing; their figures go to build-test/soak-figures.txt.
soak: bootstrap
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=$(WERROR) >/dev/null
	@cmake --build build-test -j $(JOBS)
	@rm -f build-test/soak-figures.txt
	@cd build-test && QPAY_TRIAL=long QPAY_TRIAL_FIGURES=$(CURDIR)/build-test/soak-figures.txt \
	  QPAY_BIN=$(CURDIR)/build-test/bin bin/test_trials
	@cat build-test/soak-figures.txt

bench: bootstrap
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@sh bench/run.sh build-bench/bin

# The fuzz targets need clang (libFuzzer); `make test` replays their inputs, one CTest test
# per target side by side, `make fuzz` fuzzes each for FUZZ_SECONDS, FUZZ_JOBS at once, and
# prints the figures.
fuzz-build:
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF -DBUILD_FUZZ=ON -DWERROR=$(WERROR) >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

fuzz: bootstrap fuzz-build
	@sh fuzz/run.sh fuzz build-fuzz/bin $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The Debian package of the optimised build, in build/package/ (installing it is left to you).
package: build
	@cpack --config build/CPackConfig.cmake -B build/package

clean:
	rm -rf build build-test build-bench build-fuzz
