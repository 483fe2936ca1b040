# The exploit mitigations distributions build their packages with, for everything compiled here:
# the executable `orvo` and every library of ours it links (the tests link the same libraries).
# A packager's CFLAGS and CXXFLAGS (CMAKE_C_FLAGS, CMAKE_CXX_FLAGS) come first on every compile:
# where they choose a level of one of these (a stack protector, _FORTIFY_SOURCE, ...), ours is
# left out of that language's compiles, so theirs is the one in effect (scripts/check-hardening
# asks that each of their flags be the last of its kind).
#   ORVO_HARDENING_OPTIONS  the compile options, for a target that sets its own

# Appends VALUE to the list VAR for the compiles of each language whose packager flags match
# none of FAMILY.
function(orvo_unless_packager var family value)
  foreach(language C CXX)
    if(NOT " ${CMAKE_${language}_FLAGS} " MATCHES "${family}")
      list(APPEND ${var} $<$<COMPILE_LANGUAGE:${language}>:${value}>)
    endif()
  endforeach()
  set(${var} "${${var}}" PARENT_SCOPE)
endfunction()

set(ORVO_HARDENING_OPTIONS "")
orvo_unless_packager(ORVO_HARDENING_OPTIONS " -f(no-)?(pic|PIC|pie|PIE) " -fPIE)
orvo_unless_packager(ORVO_HARDENING_OPTIONS " -f(no-)?stack-protector" -fstack-protector-strong)
orvo_unless_packager(ORVO_HARDENING_OPTIONS " -f(no-)?stack-clash-protection"
                     -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  orvo_unless_packager(ORVO_HARDENING_OPTIONS " -fcf-protection" -fcf-protection)
endif()
add_compile_options(${ORVO_HARDENING_OPTIONS})
# _FORTIFY_SOURCE needs the optimiser, and the sanitizers check those calls themselves. A
# packager's level may come as -D_FORTIFY_SOURCE=3 or as -Wp,-D_FORTIFY_SOURCE=3.
if(NOT ORVO_SANITIZE)
  set(fortify "")
  orvo_unless_packager(fortify "_FORTIFY_SOURCE"
                       $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_compile_definitions(${fortify})
endif()
add_link_options(-Wl,-z,relro,-z,now -Wl,-z,noexecstack)
# Only `orvo` (ORVO_STATIC_LINK) is linked position-independent: the test programs at a fixed
# address take half the disk, most of the sanitizers' build being run-time relocations.
add_link_options($<IF:$<BOOL:$<TARGET_PROPERTY:ORVO_STATIC_LINK>>,-pie,-no-pie>)
