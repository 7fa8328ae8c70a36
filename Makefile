# Front door of the project: the README's commands live here, CMake does the rest.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PLUGINS := blenvex metrivex
SUDO    := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

.PHONY: all deps build test demo demo-programs bench plugins install install-user uninstall uninstall-user deb clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Unit, host-seam (plain and sanitized) and real-GIMP tests, with one summary.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The plug-ins at work on the bundled samples, in a throw-away GIMP profile
# inside the build folder; the pictures go to out/. Builds only what the
# demo runs (CMake's demo_programs), not the tests.
demo: demo-programs
	scripts/demo $(BUILD)

demo-programs: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --target demo_programs -j $(JOBS)

bench: build
	$(BUILD)/bench/pixel_rule_bench

# Installing. Each plug-in goes into a sub-folder of its own name,
# plug-ins/NAME/NAME, the form GIMP 2.10 and GIMP 3 both read. The install
# rules are CMake's (cmake/Packaging.cmake); these targets choose the prefix:
# the host's folder from pkg-config for all users, the GIMP profile for one.
# DESTDIR=DIR stages any of them under DIR; root is asked for only when
# writing to the host's folder itself.
SYSTEM_PREFIX ?= $(shell pkg-config --variable=gimplibdir gimp-2.0 2>/dev/null || echo /usr/lib/gimp/2.0)
USER_PREFIX   ?= $(or $(XDG_CONFIG_HOME),$(HOME)/.config)/GIMP/2.10
AS_ROOT        = $(if $(DESTDIR),,$(SUDO))

# Only the two plug-in programs, for the targets that install or package them.
plugins: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --target $(PLUGINS) -j $(JOBS)

install: plugins
	@scripts/check-plugin-copies "$(DESTDIR)$(SYSTEM_PREFIX)" "$(if $(DESTDIR),,$(USER_PREFIX))" $(PLUGINS)
	$(AS_ROOT) env DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(SYSTEM_PREFIX)" --strip

install-user: plugins
	@scripts/check-plugin-copies "$(DESTDIR)$(USER_PREFIX)" "" $(PLUGINS)
	env DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(USER_PREFIX)" --strip

uninstall:
	$(AS_ROOT) scripts/remove-plugins "$(DESTDIR)$(SYSTEM_PREFIX)" $(PLUGINS)

uninstall-user:
	scripts/remove-plugins "$(DESTDIR)$(USER_PREFIX)" $(PLUGINS)

# The Debian package, $(BUILD)/metrivex-blenvex_<version>_<arch>.deb.
deb: plugins
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
