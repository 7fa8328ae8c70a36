# SPDX-License-Identifier: GPL-3.0-or-later
# Both plug-ins' menu entries and Procedure Browser texts in the real GIMP
# set to German and to Japanese (menu-labels.sh), in GIMP 2.10 and in GIMP 3
# (3.0 or 3.2), whichever this machine has.
foreach(language de ja)
  if(HAVE_GIMP2)
    gimp_add_test(NAME gimp_menu_labels_${language} TIMEOUT 300 ENV H_GIMP_HOST=2
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/menu-labels.sh --language ${language}
              $<TARGET_FILE:metrivex> $<TARGET_FILE:blenvex>)
  endif()
  if(HAVE_GIMP3)
    if(NOT TARGET proc_texts)
      # The test plug-in that answers what GIMP 3 holds for a procedure.
      add_executable(proc_texts ${PROJECT_SOURCE_DIR}/tests/gimp3/proc_texts_plugin.cc)
      target_link_libraries(proc_texts PRIVATE gimp3_plugin PkgConfig::GIMP3)
      set_target_properties(proc_texts PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/test-plugins-gimp3)
    endif()
    gimp_add_test(NAME gimp3_menu_labels_${language} TIMEOUT 300 ENV H_GIMP_HOST=3
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/menu-labels.sh --language ${language}
              $<TARGET_FILE:metrivex_gimp3> $<TARGET_FILE:blenvex_gimp3> $<TARGET_FILE:proc_texts>)
  endif()
endforeach()

# The Procedure Browser's blurb and help of every procedure, in English: real
# descriptions, none a placeholder (procedure-texts.sh).
if(HAVE_GIMP2)
  gimp_add_test(NAME gimp_procedure_texts TIMEOUT 300 ENV H_GIMP_HOST=2
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/procedure-texts.sh
            $<TARGET_FILE:metrivex> $<TARGET_FILE:blenvex>)
endif()
if(HAVE_GIMP3)
  gimp_add_test(NAME gimp3_procedure_texts TIMEOUT 300 ENV H_GIMP_HOST=3
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/procedure-texts.sh
            $<TARGET_FILE:metrivex_gimp3> $<TARGET_FILE:blenvex_gimp3> $<TARGET_FILE:proc_texts>)
endif()
