# System libraries. grpc++, protobuf and abseil link statically: it halves the start-up time
# of the executable, since the dynamic loader no longer resolves their many symbols. The
# executable `orvo` also takes OpenSSL, zlib, yaml-cpp and the C++ runtime from their archives
# (see ORVO_STATIC_HEAD); tests and tools keep those shared.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CLI11 REQUIRED)
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
endif()
find_package(Boost REQUIRED)
find_program(PROTOC protoc REQUIRED)
find_program(GRPC_CPP_PLUGIN grpc_cpp_plugin REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(HIREDIS REQUIRED IMPORTED_TARGET hiredis)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)

# True while linking a target that sets ORVO_STATIC_LINK (the executable `orvo`): every mapped
# shared library costs it page faults at each start. Other executables keep the shared OpenSSL,
# since libraries they load (libcurl, cpp-httplib) bring it too and two copies must not mix.
set(ORVO_STATIC_HEAD "$<BOOL:$<TARGET_PROPERTY:ORVO_STATIC_LINK>>")

# The archive of library `name` while linking a static head, else `shared`.
function(orvo_head_archive out name shared)
  find_library(archive NAMES lib${name}.a NO_CACHE REQUIRED)
  set(${out} "$<IF:${ORVO_STATIC_HEAD},${archive},${shared}>" PARENT_SCOPE)
endfunction()

orvo_head_archive(ssl_link ssl OpenSSL::SSL)
orvo_head_archive(crypto_link crypto OpenSSL::Crypto)
orvo_head_archive(yaml_link yaml-cpp yaml-cpp)
add_library(orvo::ssl INTERFACE IMPORTED GLOBAL)
target_link_libraries(orvo::ssl INTERFACE ${ssl_link} ${crypto_link} ${CMAKE_DL_LIBS} Threads::Threads)
add_library(orvo::crypto INTERFACE IMPORTED GLOBAL)
target_link_libraries(orvo::crypto INTERFACE ${crypto_link} ${CMAKE_DL_LIBS} Threads::Threads)
add_library(orvo::yaml-cpp INTERFACE IMPORTED GLOBAL)
target_link_libraries(orvo::yaml-cpp INTERFACE ${yaml_link})
# The Redis and MySQL clients, from their archives in `orvo` too: only the shells and the cache
# analyser use them, and each shared library would cost every start its mapping.
orvo_head_archive(hiredis_link hiredis PkgConfig::HIREDIS)
add_library(orvo::hiredis INTERFACE IMPORTED GLOBAL)
target_link_libraries(orvo::hiredis INTERFACE ${hiredis_link})
target_include_directories(orvo::hiredis INTERFACE ${HIREDIS_INCLUDE_DIRS})
orvo_head_archive(mariadb_link mariadb PkgConfig::MARIADB)
orvo_head_archive(zlib_link z -lz)
add_library(orvo::mariadb INTERFACE IMPORTED GLOBAL)
# The archive's own needs: compression, the loader for its authentication plugins, OpenSSL.
target_link_libraries(orvo::mariadb INTERFACE ${mariadb_link} ${zlib_link} orvo::ssl m)
target_include_directories(orvo::mariadb INTERFACE ${MARIADB_INCLUDE_DIRS})

# Turns "pkg-config --static --libs" output into a link line that uses the .a archive of every
# library whose name matches STATIC_REGEX, and of OpenSSL and zlib for a static head only.
function(orvo_static_pkg_target target static_regex)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs ${ARGN}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --cflags ${ARGN}
                  OUTPUT_VARIABLE cflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  set(libs)
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-l(.+)$")
      set(name ${CMAKE_MATCH_1})
      unset(archive)
      if(name MATCHES "${static_regex}")
        find_library(archive NAMES lib${name}.a NO_CACHE)
      endif()
      if(archive)
        list(APPEND libs ${archive})
      elseif(name MATCHES "^(ssl|crypto|z)$")
        orvo_head_archive(choice ${name} ${flag})
        list(APPEND libs ${choice})
      else()
        list(APPEND libs ${flag})
      endif()
    elseif(NOT flag MATCHES "^-Wl,--(push|pop)-state")
      list(APPEND libs ${flag})
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${target} INTERFACE ${libs})
  target_compile_options(${target} INTERFACE ${cflags})
endfunction()

orvo_static_pkg_target(orvo::grpc "^(grpc\\+\\+|grpc|gpr|upb|address_sorting|protobuf|absl_.*|re2|cares)$"
                       grpc++ grpc protobuf re2)
