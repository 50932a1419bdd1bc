# Every test and benchmark program links the libraries with their debug information, which
# makes linking a good share of a build: lld links them in about a third of the CPU time of
# the default linker, gold in about half. The first of them the compiler can use is taken;
# MORAVEL_LINKER=default keeps the compiler's own.
set(MORAVEL_LINKER auto CACHE STRING "The linker: auto (lld, else gold), lld, gold, bfd or default")
if(MORAVEL_LINKER STREQUAL "auto")
  include(CheckLinkerFlag)
  foreach(linker lld gold)
    string(TOUPPER "${linker}" upper)
    check_linker_flag(CXX -fuse-ld=${linker} MORAVEL_CAN_LINK_WITH_${upper})
    if(MORAVEL_CAN_LINK_WITH_${upper})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
elseif(NOT MORAVEL_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${MORAVEL_LINKER})
endif()

# Debug information is most of a build's size on disk: the showcases and test programs each
# carry the program's, several hundred megabytes apiece in a sanitizer build, and a machine
# with little free disk fails the build. Compressed, it takes about a quarter of the room;
# gdb, addr2line and the sanitizers' symbolizers read it as it is.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_cxx_compiler_flag(-gz MORAVEL_CAN_COMPRESS_DEBUG_INFO)
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib MORAVEL_CAN_LINK_COMPRESSED_DEBUG_INFO)
if(MORAVEL_CAN_COMPRESS_DEBUG_INFO AND MORAVEL_CAN_LINK_COMPRESSED_DEBUG_INFO)
  add_compile_options(-gz)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
