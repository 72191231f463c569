# One sanitizer for the whole tree. JUCE's modules compile as sources of our own targets, so
# directory-wide options reach them too.
set(ARDENTIS_SANITIZER "" CACHE STRING "Sanitizer for every target: empty, realtime, thread or address,undefined")
set_property(CACHE ARDENTIS_SANITIZER PROPERTY STRINGS "" realtime thread "address,undefined")

set(ardentis_sanitizers realtime thread "address,undefined")
if(ARDENTIS_SANITIZER STREQUAL "")
    return()
elseif(NOT ARDENTIS_SANITIZER IN_LIST ardentis_sanitizers)
    message(FATAL_ERROR "ARDENTIS_SANITIZER must be empty or one of: ${ardentis_sanitizers}")
endif()

if(ARDENTIS_SANITIZER STREQUAL "realtime"
   AND NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 20))
    message(FATAL_ERROR "The realtime sanitizer needs clang 20 or later: configure with "
                        "-DCMAKE_CXX_COMPILER=clang++-22 -DCMAKE_C_COMPILER=clang-22")
endif()

# -O1 keeps builds quick and stacks readable; frame pointers give the sanitizers' fast unwinder
# whole stacks. These come after the build type's flags, so they win over RelWithDebInfo's -O2.
add_compile_options(-fsanitize=${ARDENTIS_SANITIZER} -fno-omit-frame-pointer -O1 -g)
add_link_options(-fsanitize=${ARDENTIS_SANITIZER})

if(ARDENTIS_SANITIZER STREQUAL "address,undefined")
    # Undefined behaviour stops the test like any other failure instead of scrolling past.
    add_compile_options(-fno-sanitize-recover=undefined)
elseif(ARDENTIS_SANITIZER STREQUAL "realtime")
    # Turns Realtime_Scope into the sanitizer's real-time context.
    add_compile_definitions(ARDENTIS_RTSAN=1)
endif()
