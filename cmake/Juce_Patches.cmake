# Fixes to JUCE headers that Debian ships, applied to copies in the build tree. A target that
# needs them puts ARDENTIS_JUCE_PATCHED_INCLUDE before JUCE's modules on its include path, so an
# `#include <juce_audio_processors/...>` finds the copy first.
set(ARDENTIS_JUCE_PATCHED_INCLUDE ${CMAKE_BINARY_DIR}/juce_patched)

# JUCE_VERSION major 7 only: JUCE 8 takes the mapping by reference itself.
if(JUCE_VERSION VERSION_LESS 7 OR JUCE_VERSION VERSION_GREATER_EQUAL 8)
    set(ARDENTIS_JUCE_PATCHED_INCLUDE "")
    return()
endif()

# JUCE 7's AudioPluginInstance has a constructor template whose body can never compile; GCC skips it
# until it is used (never), clang 19 and later reject it where it stands. Parsing template bodies
# at the end of the translation unit, as clang does for MSVC compatibility, lets clang skip it too.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fdelayed-template-parsing>
                        $<$<COMPILE_LANGUAGE:CXX>:-Wno-delayed-template-parsing-in-cxx20>)
endif()

find_program(ARDENTIS_PATCH patch)
if(NOT ARDENTIS_PATCH)
    message(FATAL_ERROR "`patch` is needed to fix JUCE ${JUCE_VERSION}'s headers: apt-get install patch")
endif()

function(ardentis_patch_juce_header header patch_file)
    set(original ${JUCE_MODULES_DIR}/${header})
    set(scratch ${CMAKE_BINARY_DIR}/juce_patch_scratch)
    file(REMOVE_RECURSE ${scratch})
    file(MAKE_DIRECTORY ${scratch})
    configure_file(${original} ${scratch}/${header} COPYONLY)
    execute_process(
        COMMAND ${ARDENTIS_PATCH} --batch --forward --no-backup-if-mismatch -p1 -d ${scratch} -i ${patch_file}
        RESULT_VARIABLE failed
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(failed)
        message(FATAL_ERROR "${patch_file} no longer applies to ${original} (JUCE ${JUCE_VERSION}):\n${output}"
                            "Check whether this JUCE still needs the fix; drop or refresh the patch.")
    endif()
    # Only a changed result touches the copy, so reconfiguring does not rebuild the wrapper.
    get_filename_component(destination ${ARDENTIS_JUCE_PATCHED_INCLUDE}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${destination})
    file(COPY_FILE ${scratch}/${header} ${ARDENTIS_JUCE_PATCHED_INCLUDE}/${header} ONLY_IF_DIFFERENT)
    file(REMOVE_RECURSE ${scratch})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${original} ${patch_file})
endfunction()

ardentis_patch_juce_header(juce_audio_processors/format_types/juce_VST3Common.h
                           ${CMAKE_CURRENT_LIST_DIR}/patches/juce7-vst3common-mapping.patch)
