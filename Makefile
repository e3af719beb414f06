# Entry points: `make run` builds and starts varno, `make test` builds and runs every suite.
# Both install what a fresh Debian 12 machine lacks first. `make soak` runs the long stress runs.
BUILD ?= build
PACKAGE_BUILD ?= build-package
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test soak package bench clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run-varno.sh $(BUILD)/src/bin/varno/varno

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

soak: build
	ctest --test-dir $(BUILD) --output-on-failure -C soak -R '^soak\.'

# The Debian packages (CPack), varno_VERSION_amd64.deb and varno-samplefill_VERSION_amd64.deb, in a build
# folder of their own: the shipped build (hardened, its folders mapped out of the programs), without the
# tests. Refused on a tree without its whole history (see cmake/version.cmake).
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNO_RELEASE=ON -DVARNO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNO_BENCH=ON -DVARNO_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(PACKAGE_BUILD)
