# Sanitizer builds used by CI: "address" = ASan + UBSan halting on the first error,
# "thread" = TSan. Applied to every target of the project.
if(VELMO_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # clang 14's function-type check cannot compile coroutines ("Cannot represent a
        # difference across sections").
        add_compile_options(-fno-sanitize=function)
    endif()
elseif(VELMO_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT VELMO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "Unknown VELMO_SANITIZE value '${VELMO_SANITIZE}'")
endif()

# libFuzzer builds: coverage instrumentation everywhere, so the fuzz targets see into the
# library. clang 14 cannot emit coroutines with both coverage and -fsanitize=function
# ("Cannot represent a difference across sections"), so that one check is left out there.
if(VELMO_BUILD_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
    if(VELMO_SANITIZE STREQUAL "address")
        add_compile_options(-fno-sanitize=function)
    endif()
endif()
