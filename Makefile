# Front door of the project: the README's commands live here, CMake does the rest.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PLUGINS := blenvex metrivex
SUDO    := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

.PHONY: all deps build test bench install install-user clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Unit, host-seam (plain and sanitized) and real-GIMP tests, with one summary.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/pixel_rule_bench

install: build
	dir="$$(pkg-config --variable=gimplibdir gimp-2.0)/plug-ins"; \
	for p in $(PLUGINS); do $(SUDO) install -D -m 755 $(BUILD)/plugins/$$p "$$dir/$$p/$$p"; done

install-user: build
	dir="$${HOME}/.config/GIMP/2.10/plug-ins"; \
	for p in $(PLUGINS); do install -D -m 755 $(BUILD)/plugins/$$p "$$dir/$$p/$$p"; done

clean:
	rm -rf $(BUILD)
