# The Python module `tolvane`: the engine and the table reader for numpy
# arrays, a layer of its own beside the batch tool (it uses model, files and
# base only). Built against Debian's interpreter, the one python3-numpy and
# the package serve; not in a sanitizer tree, where an extension would need
# the sanitizers' runtime preloaded into the interpreter.

set(TOLVANE_PYTHON_BUILT OFF)
if(NOT TOLVANE_BUILD_PYTHON)
  return()
endif()
if(TOLVANE_SANITIZE OR TOLVANE_FUZZ)
  message(STATUS "Python module: not built under the sanitizers")
  return()
endif()
if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python_EXECUTABLE /usr/bin/python3)
endif()
set(PYBIND11_FINDPYTHON ON)
find_package(pybind11 2.6 CONFIG QUIET)
if(NOT pybind11_FOUND)
  message(STATUS "Python module: pybind11 not found, not built")
  return()
endif()
set(TOLVANE_PYTHON_BUILT ON)
message(STATUS "Python module: for ${Python_EXECUTABLE} ${Python_VERSION}")

# The layers linked into a shared object are compiled position-independent;
# without interposition of their functions, so that the compiler still
# inlines within them as it does for the programs.
set_target_properties(tolvane_base tolvane_files tolvane_model PROPERTIES
  POSITION_INDEPENDENT_CODE ON)
foreach(layer tolvane_base tolvane_files tolvane_model)
  target_compile_options(${layer} PRIVATE -fno-semantic-interposition)
endforeach()

set(root ${CMAKE_BINARY_DIR}/layers/python)
file(MAKE_DIRECTORY ${root})
if(NOT EXISTS ${root}/python)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/python ${root}/python SYMBOLIC)
endif()
pybind11_add_module(tolvane_python MODULE NO_EXTRAS
  src/python/arrays.cpp
  src/python/bayesbind.cpp
  src/python/fitbind.cpp
  src/python/forcing.cpp
  src/python/modelbind.cpp
  src/python/module.cpp
  src/python/runcore.cpp
  src/python/simulate.cpp
  src/python/stores.cpp
  src/python/tablebind.cpp
  src/python/uncertaintybind.cpp)
set_target_properties(tolvane_python PROPERTIES OUTPUT_NAME tolvane
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/python)
target_include_directories(tolvane_python PRIVATE ${root})
# pybind11's templates are the most of every file's compile: in one
# translation unit they are parsed once, and the module builds in a third
# of the time.
set_target_properties(tolvane_python PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
target_link_libraries(tolvane_python PRIVATE tolvane_model)
# Only the module's init is exported, not the layers' symbols.
target_link_options(tolvane_python PRIVATE -Wl,--exclude-libs,ALL)
tolvane_warnings(tolvane_python)
target_compile_definitions(tolvane_python PRIVATE TOLVANE_VERSION="${PROJECT_VERSION}")

# Debian's place for modules of every Python 3 (policy 3.1).
install(TARGETS tolvane_python LIBRARY DESTINATION lib/python3/dist-packages)
math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
set(TOLVANE_PYTHON_DEPENDS "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), \
python3 (<< ${Python_VERSION_MAJOR}.${next_minor}), python3-numpy")
