# The two commands of the README. Both install what they need first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test sweep demo demo-display clean

all: build

deps:
	bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The whole step sweep: every step of each configuration's job failed with every fault, then resumed.
sweep: build
	BUILD_DIR=$(BUILD_DIR) JOBS=$(JOBS) bash scripts/sweep.sh

# DEMO_CLIENT=1 opens the desktop client on the demo repository at the end; without a desktop it
# stops before installing or building anything.
demo: demo-display build
	BUILD_DIR=$(BUILD_DIR) DEMO_CLIENT=$(DEMO_CLIENT) bash scripts/demo.sh

demo-display:
ifeq ($(DEMO_CLIENT),1)
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	    echo "demo FAILED: DEMO_CLIENT=1 opens the desktop client, but there is no desktop here (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2; \
	    exit 1; \
	fi
endif

clean:
	rm -rf $(BUILD_DIR)
