# The linker of `orvo`: lld, which puts the functions a start runs side by side
# (main/startup_order.txt). Without lld, the default linker links `orvo` unordered. lld 16, which
# Debian 12 has beside its default lld 14, and GNU ld since 2.38 also pack the relative
# relocations a position-independent start applies (DT_RELR: 13 KB instead of 1.4 MB of entries
# to read), which the C library reads since glibc 2.36.
#   ORVO_LINK_OPTIONS  the link options of `orvo` that choose and tune its linker
include(CheckLinkerFlag)
include(CheckSourceRuns)

find_program(ORVO_LLD NAMES ld.lld-16 ld.lld NO_CMAKE_SYSTEM_PATH)  # as gcc finds it: on PATH
set(ORVO_LINK_OPTIONS "")
if(ORVO_LLD)
  # gcc runs the `ld.lld` of a -B directory: one holding just a link to the chosen lld.
  set(linker_dir ${CMAKE_BINARY_DIR}/linker)
  file(MAKE_DIRECTORY ${linker_dir})
  file(CREATE_LINK ${ORVO_LLD} ${linker_dir}/ld.lld SYMBOLIC)
  set(CMAKE_REQUIRED_LINK_OPTIONS -B${linker_dir}/)
  check_linker_flag(CXX -fuse-ld=lld ORVO_HAVE_LLD)
endif()
if(ORVO_HAVE_LLD)
  set(ORVO_LINK_OPTIONS -B${linker_dir}/ -fuse-ld=lld)
else()
  message(NOTICE "No lld linker: orvo links with the default linker, and the start-up ordering "
                 "of main/startup_order.txt is off.")
endif()

# Packed relocations need a linker that knows them (lld 14 only warns) and a C library that
# reads them: a small position-independent program must run with them.
set(CMAKE_REQUIRED_FLAGS -fPIE)
set(CMAKE_REQUIRED_LINK_OPTIONS ${ORVO_LINK_OPTIONS} -pie -Wl,-z,pack-relative-relocs
                                -Wl,--fatal-warnings)
check_source_runs(C [[
static const char text[] = "x";
const char *const pointer = text;
int main(void) { return pointer[0] == 'x' ? 0 : 1; }
]] ORVO_HAVE_PACKED_RELOCATIONS)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(ORVO_HAVE_PACKED_RELOCATIONS)
  list(APPEND ORVO_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
endif()
