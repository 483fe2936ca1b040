# The exploit mitigations distributions build their packages with, for everything compiled here:
# the executable `orvo` and every library of ours it links (the tests link the same libraries).
# A packager's CFLAGS, CXXFLAGS and LDFLAGS, which CMake reads when it first configures, come
# first on every command line; none of these turns one of them off.
set(ORVO_HARDENING_OPTIONS -fPIE -fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  list(APPEND ORVO_HARDENING_OPTIONS -fcf-protection)
endif()
add_compile_options(${ORVO_HARDENING_OPTIONS})
# _FORTIFY_SOURCE needs the optimiser, and the sanitizers check those calls themselves. A level
# the packager's flags set is kept.
if(NOT ORVO_SANITIZE AND NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro,-z,now -Wl,-z,noexecstack)
# Only `orvo` (ORVO_STATIC_LINK) is linked position-independent: the test programs at a fixed
# address take half the disk, most of the sanitizers' build being run-time relocations.
add_link_options($<IF:$<BOOL:$<TARGET_PROPERTY:ORVO_STATIC_LINK>>,-pie,-no-pie>)
