# Entry points. Each target first installs the Debian packages that are
# missing, so any of them works as the very first command on a new machine.

BUILD     := build
TESTBUILD := build/test
JOBS      := $(shell nproc 2>/dev/null || echo 2)

PACKAGES := cmake g++ make pkg-config \
            libsdl2-dev libopenmpt-dev libxmp-dev \
            libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libcli11-dev ffmpeg \
            xvfb xauth

.PHONY: all run test bench deps configure clean assets-preview golden

all: configure
	cmake --build $(BUILD) -j$(JOBS)

run: all
	cd $(BUILD)/assets && ../demo

# The tests keep their assertions (no NDEBUG) and run under the sanitizers.
test: deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DDEMO_SANITIZE=ON
	cmake --build $(TESTBUILD) -j$(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

bench: configure
	cmake --build $(BUILD) -j$(JOBS) --target demo_bench
	$(BUILD)/bench/demo_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# Rewrites tests/golden/ from the show as the optimised build renders it:
# the golden run the tests hold every later build to. Only for a change
# meant to alter what the show shows or plays.
golden: all
	DEMO_GOLDEN_UPDATE=1 $(BUILD)/demo_tests --gtest_filter='Depth/GoldenShow.*'

# The contact sheet of every picture in the pack, shown in the README.
assets-preview: all
	$(BUILD)/assetgen --sheet docs/assets.png

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# Installs what dpkg does not list as installed; apt-get needs root, so
# through sudo when we are not.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  $$sudo apt-get update -q && $$sudo apt-get install -y -q --no-install-recommends $$missing; \
	fi

clean:
	rm -rf $(BUILD)
