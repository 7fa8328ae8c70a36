# SPDX-License-Identifier: GPL-3.0-or-later
# Front door of the project: the README's commands live here, CMake does the rest.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PLUGINS := blenvex metrivex
# Warnings become errors only when asked, as CI does
# (WARNINGS_AS_ERRORS=ON): a user's build never stops on a newer compiler's
# new warning. Every configure step below passes it, so a build folder
# configured once by CI does not keep it for a later plain make.
WARNINGS_AS_ERRORS ?= OFF
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVEX_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS)
# The commands (the batch front-ends, their man pages, bash completion,
# engine and shell library) as installed below a command prefix
# (cmake/Packaging.cmake, which writes the two folders that vary to
# $(BUILD)/commands-layout.txt): their paths below it.
layout_file      = $(shell sed -n 's/^$(1)=//p' $(BUILD)/commands-layout.txt 2>/dev/null)
COMMANDS_PRIVATE := $(or $(call layout_file,private),libexec/metrivex-blenvex)
COMMANDS_COMPLETIONS := $(or $(call layout_file,completions),share/bash-completion/completions)
COMMANDS := blenvex-files metrivex-area
# The commands are compiled programs; the private folder holds the GIMP
# finder they share with the rest of the tree. An earlier install also put
# the engine and a shell and Scheme library there (EARLIER_PRIVATE), which
# the uninstall targets remove as well.
EARLIER_PRIVATE := vex-engine gimp-batch.sh direct-batch.sh gimp-batch.scm gimp2-calls.scm \
                   gimp3-calls.scm metrivex-area.scm blenvex-files.scm
COMMAND_FILES := $(addprefix bin/,$(COMMANDS)) $(addprefix share/man/man1/,$(addsuffix .1,$(COMMANDS))) \
                 $(addprefix $(COMMANDS_COMPLETIONS)/,$(COMMANDS)) $(COMMANDS_PRIVATE)/gimp-find.sh \
                 $(addprefix $(COMMANDS_PRIVATE)/,$(EARLIER_PRIVATE))
# The folders a system uninstall leaves in place, empty or not: only the
# package's private folder is its own.
COMMAND_FOLDERS := bin libexec share share/man share/man/man1 \
                   $(COMMANDS_COMPLETIONS) $(patsubst %/,%,$(dir $(COMMANDS_COMPLETIONS)))
# The message catalogues installed beside each plug-in, below its prefix,
# and beside the GEGL module, below its folder (po/LINGUAS, po/CMakeLists.txt).
LINGUAS := $(shell sed -n 's/^\([A-Za-z_@]*\)$$/\1/p' po/LINGUAS 2>/dev/null)
TEXT_DOMAIN := metrivex-blenvex
CATALOG_FILES := $(foreach p,$(PLUGINS),$(foreach l,$(LINGUAS),plug-ins/$(p)/locale/$(l)/LC_MESSAGES/$(TEXT_DOMAIN).mo)) \
                 --keep plug-ins
GEGL_CATALOG_FILES = $(foreach l,$(LINGUAS),$(1)vex-blenvex-locale/$(l)/LC_MESSAGES/$(TEXT_DOMAIN).mo)
# Where they go: PREFIX for all users, ~/.local (whose bin/ the user's
# PATH holds on most desktops) for one.
PREFIX     ?= /usr/local
USER_LOCAL ?= $(HOME)/.local

.PHONY: all deps build test demo demo-programs bench fuzz plugins install install-allowed install-user uninstall uninstall-allowed uninstall-user deb clean

all: build

deps:
	@scripts/install-deps

build: deps
	$(CONFIGURE)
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
	$(CONFIGURE)
	cmake --build $(BUILD) --target demo_programs -j $(JOBS)

bench: build
	$(BUILD)/bench/pixel_rule_bench

# The fuzz targets as libFuzzer programs (clang, ASan, UBSan) in a build
# folder of their own, each run for FUZZ_SECONDS; fails on any finding.
# `make test` replays their seed corpora (tests/fuzz/corpus/) once.
FUZZ_BUILD   ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DVEX_WARNINGS_AS_ERRORS=$(WARNINGS_AS_ERRORS) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_WITH_LIBFUZZER=ON -DBUILD_BENCHMARKS=OFF
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Installing. Each plug-in goes into a sub-folder of its own name,
# plug-ins/NAME/NAME, the form GIMP 2.10 and GIMP 3 both read. The install
# rules are CMake's (cmake/Packaging.cmake); these targets choose the prefix:
# the host's folder from pkg-config for all users, the GIMP profile for one.
# The host is the GIMP the build is for: GIMP 3 when CMake found its
# development files, else 2.10 (CMake writes its choice to
# $(BUILD)/plugin-host.txt; the uninstall targets, which need no build, ask
# pkg-config the same question when there is none). The profile is the one
# that GIMP's version names, GIMP/3.2 for GIMP 3.2: CMake asks GIMP
# (bin/lib/gimp-find.sh), as the uninstall targets do without a build.
# DESTDIR=DIR stages any of them under DIR. Root is needed only to write into a folder this user
# cannot write to; scripts/as-root then uses sudo, or refuses with a word on
# what to do, before anything is built or changed.
host_file      = $(shell sed -n 's/^$(1)=//p' $(BUILD)/plugin-host.txt 2>/dev/null)
host_gimp      = $(or $(call host_file,gimp),$(shell pkg-config --exists gimp-3.0 gimpui-3.0 gtk+-3.0 2>/dev/null && echo 3.0 || echo 2.10))
SYSTEM_PREFIX ?= $(or $(call host_file,libdir),$(shell pkg-config --variable=gimplibdir gimp-$(if $(filter 3.0,$(host_gimp)),3.0,2.0) 2>/dev/null),/usr/lib/gimp/2.0)
host_profile   = $(or $(call host_file,profile),$(shell bash bin/lib/gimp-find.sh --major $(firstword $(subst ., ,$(host_gimp))) profile 2>/dev/null),$(host_gimp))
USER_PREFIX   ?= $(or $(XDG_CONFIG_HOME),$(HOME)/.config)/GIMP/$(host_profile)
# $(call as_root,TARGET,VERB[,--check]) COMMAND...: see scripts/as-root.
as_root        = scripts/as-root $(3) "make $(1)" "$(2) $(DESTDIR)$(SYSTEM_PREFIX)/plug-ins" "$(DESTDIR)$(SYSTEM_PREFIX)/plug-ins" \
                   "use make $(1)-user, which does the same for you alone, in $(USER_PREFIX)/plug-ins, with no root"

# The GEGL operation vex:blenvex (one module file, cmake/PackagingGegl.cmake)
# goes into GEGL's own folders, not GIMP's: GEGL's system module folder
# (pkg-config gegl-0.4's pluginsdir; CMake writes it to plugin-host.txt) for
# all users, $XDG_DATA_HOME/gegl-0.4/plug-ins (~/.local/share/...) for one,
# where GEGL, and so GIMP and the gegl tool, look. The install rules read
# the folder from VEX_GEGL_MODULE_DIR.
GEGL_SYSTEM_DIR ?= $(or $(call host_file,gegl),$(shell pkg-config --variable=pluginsdir gegl-0.4 2>/dev/null))
GEGL_USER_DIR   := $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/gegl-0.4/plug-ins
GEGL_MODULE     := vex-blenvex.so
# The uninstall targets remove the module, then the folders it was in once
# they are empty, up to the system folder's parent, or up to the home (or
# $XDG_DATA_HOME when set) for the user's (scripts/remove-plugins; a file
# the Debian package owns is left to dpkg, with a word). They run first, so
# that a refusal over the plug-ins still leaves no module behind.
remove_gegl_system = scripts/remove-plugins "$(DESTDIR)$(patsubst %/,%,$(dir $(GEGL_SYSTEM_DIR)))" --files "$(notdir $(GEGL_SYSTEM_DIR))/$(GEGL_MODULE)" \
                     $(call GEGL_CATALOG_FILES,$(notdir $(GEGL_SYSTEM_DIR))/)
gegl_user_below    = $(if $(XDG_DATA_HOME),,.local/share/)gegl-0.4/plug-ins/
remove_gegl_user   = scripts/remove-plugins "$(DESTDIR)$(or $(XDG_DATA_HOME),$(HOME))" --files "$(gegl_user_below)$(GEGL_MODULE)" \
                     $(call GEGL_CATALOG_FILES,$(gegl_user_below))

# Only the two plug-in programs, for the targets that install or package them
# (CMake's plugin_programs: the host's blenvex and metrivex).
plugins: deps
	$(CONFIGURE)
	cmake --build $(BUILD) --target plugin_programs -j $(JOBS)

# The root check runs first, so that a refusal comes before the build. The
# plug-ins go into GIMP's folder, the commands below PREFIX.
as_root_commands = scripts/as-root $(3) "make $(1)" "$(2) $(DESTDIR)$(PREFIX)" "$(DESTDIR)$(PREFIX)/bin" \
                   "use make $(1)-user, which does the same for you alone, in $(USER_LOCAL), with no root"
install: install-allowed plugins
	@scripts/check-plugin-copies "$(DESTDIR)$(SYSTEM_PREFIX)" "$(if $(DESTDIR),,$(USER_PREFIX))" $(PLUGINS)
	@$(call as_root,install,writing into) env DESTDIR="$(DESTDIR)" VEX_GEGL_MODULE_DIR="$(GEGL_SYSTEM_DIR)" cmake --install $(BUILD) --component plugins --prefix "$(SYSTEM_PREFIX)" --strip
	@$(call as_root_commands,install,writing into) env DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --component commands --prefix "$(PREFIX)" --strip
	@# Installed through sudo, the list of installed files that cmake
	@# leaves in the build folder is root's: it would stop the next
	@# make install-user writing its own. Nothing reads it.
	@rm -f $(BUILD)/install_manifest*.txt 2>/dev/null || true

install-allowed:
	@$(call as_root,install,writing into,--check)
	@$(call as_root_commands,install,writing into,--check)

# The other profiles of the same GIMP (a GIMP/3.0 beside GIMP/3.2) are
# not read by this one: install-user says which it used, and
# uninstall-user removes the plug-ins from each (GIMP 3.2 copies a 3.0
# profile, plug-ins included, when it first starts).
install-user: plugins
	@scripts/check-plugin-copies "$(DESTDIR)$(USER_PREFIX)" "" $(PLUGINS)
	env DESTDIR="$(DESTDIR)" VEX_GEGL_MODULE_DIR="$(GEGL_USER_DIR)" cmake --install $(BUILD) --component plugins --prefix "$(USER_PREFIX)" --strip
	env DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --component commands --prefix "$(USER_LOCAL)" --strip
	@scripts/other-profiles note "$(DESTDIR)$(USER_PREFIX)" $(PLUGINS)
	@case ":$$PATH:" in *":$(USER_LOCAL)/bin:"* | *":$(USER_LOCAL)/bin/:"*) ;; *) \
	  echo "note: $(USER_LOCAL)/bin is not on your PATH, so blenvex-files and metrivex-area are not found by name;"; \
	  echo "      add it (in ~/.profile: PATH=\"$(USER_LOCAL)/bin:\$$PATH\") and log in again";; esac

# Each part is removed even when the other cannot be (a file of the
# package's); the status says whether both went.
uninstall: uninstall-allowed
	@$(if $(GEGL_SYSTEM_DIR),$(call as_root,uninstall,removing the plug-ins from) $(remove_gegl_system))
	@status=0; \
	$(call as_root,uninstall,removing the plug-ins from) scripts/remove-plugins "$(DESTDIR)$(SYSTEM_PREFIX)" $(PLUGINS) --files $(CATALOG_FILES) || status=1; \
	$(call as_root_commands,uninstall,removing the commands from) scripts/remove-plugins "$(DESTDIR)$(PREFIX)" \
	  --files $(COMMAND_FILES) --keep $(COMMAND_FOLDERS) || status=1; \
	exit $$status

uninstall-allowed:
	@$(call as_root,uninstall,removing the plug-ins from,--check)
	@$(call as_root_commands,uninstall,removing the commands from,--check)

uninstall-user:
	$(remove_gegl_user)
	scripts/remove-plugins "$(DESTDIR)$(USER_PREFIX)" $(PLUGINS) --files $(CATALOG_FILES); \
	  status=$$?; scripts/remove-plugins "$(DESTDIR)$(USER_LOCAL)" --files $(COMMAND_FILES) || status=1; exit $$status
	@scripts/other-profiles remove "$(DESTDIR)$(USER_PREFIX)" $(PLUGINS) --files $(CATALOG_FILES)

# The Debian package for this release's GIMP,
# $(BUILD)/metrivex-blenvex_<version>_<arch>.deb.
deb: plugins
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
