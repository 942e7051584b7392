# Sources compiled a few at a time, each batch one file that includes them. Compiled one by one,
# every source parses the headers the precompiled header leaves out (the report model's class
# headers, Qt's widgets) and compiles and optimises again every inline function it uses; a batch
# does that once for all its members. A batch includes its sources by paths relative to itself,
# so that, as with single sources, no object depends on where the tree is checked out and the
# compiler cache reuses them in another clone.
#
# The members of a batch are one translation unit: two of them must not define the same name in
# an unnamed namespace (or as a static function or variable), nor leave a macro or a using
# directive behind for the next. A clash shows as a compiler error naming both files, with
# "batchN.cpp" at the top of its include stack; give the shape one home (a header of the library
# both include) rather than a second name. -DDAX_BATCH_SOURCES=OFF compiles every source alone,
# which tells a clash from a real error.

option(DAX_BATCH_SOURCES "Compile the largest libraries' and the test programs' sources in batches" ON)

# dax_batch_sources(<name> <out> <size> <source>...)
# <out> gets the sources with each run of <size> .cpp files (in the order given) replaced by one
# batch file under <build folder>/<name>_batches; other files pass through, and a run of one
# stays itself.
function(dax_batch_sources name out size)
  if(NOT DAX_BATCH_SOURCES)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches)
  set(result)
  set(pending)
  set(index 0)
  foreach(source IN LISTS ARGN ITEMS "")
    if(source MATCHES "\\.cpp$")
      list(APPEND pending ${source})
      list(LENGTH pending count)
    endif()
    if(NOT source MATCHES "\\.cpp$" AND NOT source STREQUAL "")
      list(APPEND result ${source})
    endif()
    if(pending AND (count EQUAL size OR source STREQUAL ""))
      if(count EQUAL 1)
        list(APPEND result ${pending})
      else()
        set(content "")
        foreach(member IN LISTS pending)
          get_filename_component(member ${member} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
          file(RELATIVE_PATH member ${folder} ${member})
          string(APPEND content "#include \"${member}\"\n")
        endforeach()
        file(CONFIGURE OUTPUT ${folder}/batch${index}.cpp CONTENT "${content}")
        list(APPEND result ${folder}/batch${index}.cpp)
        math(EXPR index "${index} + 1")
      endif()
      set(pending)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# dax_batch_library(<target> <size>)
# Compiles the library's own .cpp sources (those of its folder, as listed) in batches of <size>.
# Call it after the last target_sources of the library. The sources stay in the target as
# headers, so that moc still reads them and an IDE still lists them.
function(dax_batch_library target size)
  if(NOT DAX_BATCH_SOURCES)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(own)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(path MATCHES "\\.cpp$" AND path MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/")
      list(APPEND own ${source})
    endif()
  endforeach()
  dax_batch_sources(${target} batched ${size} ${own})
  set(members ${own})
  list(REMOVE_ITEM members ${batched})
  set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
  list(FILTER batched INCLUDE REGEX "_batches/batch[0-9]+\\.cpp$")
  target_sources(${target} PRIVATE ${batched})
  # The members are included, so GCC takes each one's unnamed namespace for a header's and
  # would warn about every class declared in one (clang has no such warning).
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
