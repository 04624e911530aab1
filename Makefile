# The two commands of the README: `make run` and `make test`; and the
# installation, the package, the README's picture and the browser build.
JOBS ?= $(shell nproc)
# The presets of the test builds; CI names its own (.ci/run), with warnings as
# errors and build folders apart from the developer's.
PRESET ?= debug
ASAN_PRESET ?= asan
WEB_PRESET ?= web
PREFIX ?= /usr/local
.PHONY: bootstrap-arm64 test-arm64 package-arm64 build run test asan-test bench bootstrap bootstrap-test bootstrap-web release debug asan web \
        install uninstall package screenshot fuzz fuzz-build bootstrap-fuzz clean

bootstrap:
	@bash tools/bootstrap.sh run

bootstrap-test:
	@bash tools/bootstrap.sh test

bootstrap-web:
	@bash tools/bootstrap.sh web

# The program and its resource file only; the tests come with the option
# REVAZI_TESTS (make release, make test).
build: bootstrap
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target revazi

run: build
	cd build/release && ./revazi

# The release build with its tests and benchmarks.
release: bootstrap-test
	cmake --preset release -DREVAZI_TESTS=ON >/dev/null
	cmake --build --preset release -j $(JOBS)

debug: bootstrap-test
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

asan: bootstrap-test
	cmake --preset $(ASAN_PRESET) >/dev/null
	cmake --build --preset $(ASAN_PRESET) -j $(JOBS)

# The browser build, in build/web/: the debug build's resource compiler makes
# REVAZI.RSC and its font converter the system font's tables, emscripten the
# program. Emscripten's own tools run on node and need Debian's acorn, which
# a Node.js from outside Debian does not look for.
web: bootstrap-web
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS) --target revazi_rsc gemhost_font_tables revazi_web_icons
	cmake --preset $(WEB_PRESET) >/dev/null
	NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH} cmake --build --preset $(WEB_PRESET) -j $(JOBS)

# The browser tests' driver (puppeteer-core, pngjs), as the lock file pins it.
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json tests/web/package.json
	cd tests/web && npm ci --no-audit --no-fund

# The browser build comes after the debug build, whose tree it shares, also
# under make -j.
test: debug
	$(MAKE) --no-print-directory web tests/web/node_modules/.package-lock.json
	ctest --preset $(PRESET) -j $(JOBS)

asan-test: asan
	ctest --preset $(ASAN_PRESET) -j $(JOBS)

# The cross build for 64-bit ARM, warnings as errors, and its tests under
# qemu's user emulation (all but the window's and the browser's); its
# Debian package in build/arm64/.
bootstrap-arm64:
	@bash tools/bootstrap.sh arm64

test-arm64: bootstrap-arm64
	cmake --preset ci-arm64 >/dev/null
	cmake --build --preset ci-arm64 -j $(JOBS)
	ctest --preset ci-arm64 -j $(JOBS)

package-arm64: bootstrap-arm64
	cmake --preset arm64 -DREVAZI_BINDIR=games >/dev/null
	cmake --build --preset arm64 -j $(JOBS) --target package

# The libFuzzer targets (clang): each runs FUZZ_SECONDS (default 60).
bootstrap-fuzz:
	@bash tools/bootstrap.sh fuzz

fuzz-build: bootstrap-fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	bash tools/fuzz.sh

# Every benchmark of the release build, one table of the figures with a limit.
bench: release
	bash tools/bench_table.sh build/release

install: bootstrap
	cmake --preset release -DREVAZI_BINDIR=bin >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX)

# What the last `make install` put in place (cmake's list of it), and the
# folders of the program's own that it leaves empty.
uninstall:
	@test -f build/release/install_manifest.txt || { echo "uninstall: nothing installed from this folder (no build/release/install_manifest.txt)" >&2; exit 1; }
	xargs -d '\n' rm -f -- < build/release/install_manifest.txt
	sed -n 's|/share/revazi/REVAZI.RSC$$|/share/revazi|p; s|/share/doc/revazi/copyright$$|/share/doc/revazi|p' \
	  build/release/install_manifest.txt | xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
	rm build/release/install_manifest.txt

# The package keeps the program in /usr/games, as Debian keeps games.
package:
	@bash tools/bootstrap.sh package
	cmake --preset release -DREVAZI_BINDIR=games >/dev/null
	cmake --build --preset release -j $(JOBS) --target package

# The README's picture, taken of the window under Xvfb (the test tools).
screenshot: bootstrap-test
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target revazi
	bash tools/screenshot.sh build/release/revazi

clean:
	rm -rf build
