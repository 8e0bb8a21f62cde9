# Radozodi Panel: set-up, build, test, demo and benchmarks on Debian 12.
# `make test` and `make demo` install whatever Debian packages are missing first.

PACKAGES := cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libgl-dev \
            poppler-utils locales xauth xvfb fonts-liberation2 \
            appstream desktop-file-utils libx11-dev libxtst-dev libxfixes-dev \
            qt6-httpserver-dev qt6-websockets-dev libmosquitto-dev \
            mosquitto mosquitto-clients prometheus chromium
BUILD       ?= build
TEST_BUILD  ?= build-asan
JOBS        ?= $(shell nproc)

.PHONY: all deps build test demo bench fuzz clean install package

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -q $$missing; \
	fi
	@# A locale with a decimal comma, used to show that files are written with "." anyway.
	@if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$$'; then \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen && $$SUDO locale-gen >/dev/null || true; \
	fi

# The program and the virtual meter only: tests and benchmarks are built by `make test` and
# `make bench`.
build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADOZODI_TESTS=OFF -DRADOZODI_BENCH=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The whole suite, built once with AddressSanitizer and UBSan.
test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRADOZODI_SANITIZE=ON -DRADOZODI_TESTS=ON -DRADOZODI_BENCH=OFF >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# Starts the virtual meter as COM1, then the program.
demo: build
	@$(BUILD)/radozodi-vmeter --com 1 & vm=$$!; \
	trap 'kill $$vm 2>/dev/null' EXIT INT TERM; \
	sleep 0.5; $(BUILD)/radozodi-panel

# Installs into PREFIX (default /usr/local); DESTDIR stages it elsewhere.
PREFIX ?= /usr/local
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/radozodi-panel_<version>_<arch>.deb: `sudo apt install ./<it>`.
package: build
	cd $(BUILD) && cpack -G DEB

bench: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADOZODI_TESTS=OFF -DRADOZODI_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do \
	  [ -f $$b ] && [ -x $$b ] || continue; \
	  echo "== $$(basename $$b)"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done

# libFuzzer targets, each run for FUZZ_SECONDS on the byte parsers (needs clang).
FUZZ_SECONDS ?= 60
fuzz: deps
	@dpkg-query -W -f='$${Status}' clang libclang-rt-14-dev 2>/dev/null | grep -c "install ok installed" | grep -q 2 || \
	  { SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); $$SUDO apt-get install -y -q clang libclang-rt-14-dev; }
	CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz_*; do echo "== $$(basename $$f)"; mkdir -p build-fuzz/corpus-$$(basename $$f); \
	  $$f -max_total_time=$(FUZZ_SECONDS) -max_len=200000 build-fuzz/corpus-$$(basename $$f) || exit 1; done

clean:
	rm -rf $(BUILD) $(TEST_BUILD) build-fuzz
