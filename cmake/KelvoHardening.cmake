# The distribution's hardening flags on every program: fortified C library calls, the stack
# protector, full RELRO (relro and -z now) and position-independent executables. The flags come from
# dpkg-buildflags, as a Debian package build takes them, so the tests run on what is packaged.
option(KELVO_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)
if(NOT KELVO_HARDENING)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Optimisation and debug information stay the build type's; the file path maps are left out so the
# debugger finds the sources and ccache shares objects between checkouts.
function(kelvo_hardening_flags variable out)
  find_program(KELVO_DPKG_BUILDFLAGS dpkg-buildflags)
  if(KELVO_DPKG_BUILDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all"
              ${KELVO_DPKG_BUILDFLAGS} --get ${variable}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-g|^-O|prefix-map=")
  else()
    # What dpkg-buildflags gives on Debian 12, for a machine without it.
    set(defaults_CPPFLAGS -D_FORTIFY_SOURCE=2)
    set(defaults_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
    set(defaults_CFLAGS ${defaults_CXXFLAGS})
    set(defaults_LDFLAGS -Wl,-z,relro -Wl,-z,now)
    set(flags ${defaults_${variable}})
  endif()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

kelvo_hardening_flags(CPPFLAGS kelvo_cppflags)
kelvo_hardening_flags(CFLAGS kelvo_cflags)
kelvo_hardening_flags(CXXFLAGS kelvo_cxxflags)
kelvo_hardening_flags(LDFLAGS kelvo_ldflags)
# The fortified calls need the optimiser; a debug build without it would only get a warning each file.
set(KELVO_FORTIFIED ON)
if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  list(FILTER kelvo_cppflags EXCLUDE REGEX "_FORTIFY_SOURCE")
  set(KELVO_FORTIFIED OFF)
endif()
add_compile_options(${kelvo_cppflags} "$<$<COMPILE_LANGUAGE:C>:${kelvo_cflags}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${kelvo_cxxflags}>")
add_link_options(${kelvo_ldflags})
message(STATUS "Hardening: ${kelvo_cppflags} ${kelvo_cxxflags} ${kelvo_ldflags}")
