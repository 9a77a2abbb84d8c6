# Entry points. Each target first installs the Debian packages that are
# missing, so any of them works as the very first command on a new machine.

BUILD     := build
TESTBUILD := build/test
JOBS      := $(shell nproc 2>/dev/null || echo 2)
PREFIX    ?= /usr/local
DESTDIR   ?=

PACKAGES := cmake g++ make pkg-config \
            libsdl2-dev libopenmpt-dev libxmp-dev \
            libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libcli11-dev ffmpeg \
            xvfb xauth \
            help2man desktop-file-utils dpkg-dev

# The browser build's: Debian's emcc and a browser to run the show in; the
# native libopenmpt-dev names the library version to build from source.
WEB_PACKAGES := emscripten chromium dpkg-dev libopenmpt-dev debian-archive-keyring
WEBDEPS      := $(BUILD)/web-deps

# Debian's emcc loads its JavaScript tools from Debian's node modules, where
# a node from elsewhere on the PATH does not look.
export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))

.PHONY: all run test bench deps web-deps web-packages configure clean assets-preview golden install uninstall deb \
        web serve web-tools

all: configure
	cmake --build $(BUILD) -j$(JOBS)

run: all
	$(BUILD)/demo

# The program as zizurove, its asset pack, desktop entry, icon and manual
# page, under $(DESTDIR)$(PREFIX). What went where is kept for uninstall in
# $(BUILD)/installed_files.txt: CMake's own install_manifest.txt leaves
# DESTDIR out, and make deb's staging install writes over it.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt > $(BUILD)/installed_files.txt

# Removes the files the last install from $(BUILD) put, and the pack's
# directory, which is the program's alone.
uninstall:
	@test -f $(BUILD)/installed_files.txt || { echo "uninstall: nothing was installed from $(BUILD)" >&2; exit 1; }
	xargs -r -d '\n' rm -fv < $(BUILD)/installed_files.txt
	sed -n 's|/share/zizurove/[^/]*$$|/share/zizurove|p' $(BUILD)/installed_files.txt | sort -u | \
	  while read -r dir; do [ ! -d "$$dir" ] || rmdir -v --ignore-fail-on-non-empty "$$dir"; done
	rm $(BUILD)/installed_files.txt

# A Debian package of the same files, $(BUILD)/zizurove_VERSION_ARCH.deb.
deb: all
	cd $(BUILD) && cpack -G DEB

# The tests keep their assertions (no NDEBUG) and run under the sanitizers.
test: deps web
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DDEMO_SANITIZE=ON \
	  -DDEMO_WEB_DIR=$(CURDIR)/$(BUILD)/web -DDEMO_WEB_TESTS=$(CURDIR)/$(WEBBUILD)/demo_web_tests.js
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

# The show for the browser, in $(BUILD)/web: the page (index.html and its
# scripts), the program (demo.js, demo.wasm, demo.worker.js), the asset pack
# it preloads (demo.data) and the page's capture. emscripten builds it from
# the same sources in $(WEBBUILD); the pack is the native generator's. Beside
# it there, the effects' and rasteriser's tests for node (demo_web_tests.js).
WEBBUILD := $(BUILD)/web-build

web: configure web-deps
	cmake --build $(BUILD) -j$(JOBS) --target assets
	emcmake cmake -S . -B $(WEBBUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DDEMO_OPENMPT_PREFIX=$(CURDIR)/$(WEBDEPS)/prefix -DDEMO_ASSET_DIR=$(CURDIR)/$(BUILD)/assets \
	  -DDEMO_WEB_OUTPUT=$(CURDIR)/$(BUILD)/web
	cmake --build $(WEBBUILD) -j$(JOBS)
	@$(MAKE) --no-print-directory web-tools

# The browser build's tools (web/tools): Debian's Chromium, driven headless
# through playwright-core, and $(BUILD)/web/capture, the page's capture.
WEB_TOOLS    := web/tools

web-tools: web-packages $(WEB_TOOLS)/node_modules/.package-lock.json $(BUILD)/web/capture

# npm ci installs what package-lock.json pins; the browser is Debian's.
$(WEB_TOOLS)/node_modules/.package-lock.json: $(WEB_TOOLS)/package-lock.json
	cd $(WEB_TOOLS) && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund

$(BUILD)/web/capture: $(WEB_TOOLS)/capture.in
	mkdir -p $(@D)
	sed 's|@TOOLS@|$(CURDIR)/$(WEB_TOOLS)|' $< > $@
	chmod +x $@

# The page built by make web, on http://127.0.0.1 (a free port, printed);
# Ctrl+C ends it.
serve: web
	node $(WEB_TOOLS)/server.mjs $(BUILD)/web

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# The song player as a static WebAssembly library for the browser build,
# under $(WEBDEPS)/prefix: include/, lib/libopenmpt.a, lib/pkgconfig/.
web-deps: web-packages
	@tools/web-deps.sh $(WEBDEPS) $(JOBS)

# Installs what dpkg does not list as installed, of the packages given;
# apt-get needs root, so through sudo when we are not.
define install-missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  $$sudo apt-get update -q && $$sudo apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install-missing,$(PACKAGES))

web-packages:
	$(call install-missing,$(WEB_PACKAGES))

clean:
	rm -rf $(BUILD)
