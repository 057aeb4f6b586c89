# Quillmere Search. The README's two commands are `make run` and `make test`.
BUILD     ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc)

.PHONY: run test build bench deps ui cmake clean test-cpp test-ui test-e2e test-desktop

run: build
	scripts/run.sh

test: build
	scripts/test.sh all

build: deps ui cmake

deps:
	scripts/install-deps.sh

ui:
	cd ui && npm run --silent build

cmake:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DUI_DIST_DIR=$(CURDIR)/ui/dist >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

bench: build
	bench/run.sh

# Single test layers, for working on one of them (each assumes `make build` has run).
test-cpp:
	scripts/test.sh cpp
test-ui:
	scripts/test.sh ui
test-e2e:
	scripts/test.sh e2e
test-desktop:
	scripts/test.sh desktop

clean:
	rm -rf $(BUILD) ui/dist
