# The two commands of the README. Both install what they need first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo clean

all: build

deps:
	bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# DEMO_CLIENT=1 opens the desktop client on the demo repository at the end.
demo: build
	BUILD_DIR=$(BUILD_DIR) DEMO_CLIENT=$(DEMO_CLIENT) bash scripts/demo.sh

clean:
	rm -rf $(BUILD_DIR)
