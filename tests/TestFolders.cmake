# Read by ctest with the tests (CMake script). orvenix_own_folders(ROOT
# test...): each test gets a home, configuration, cache and data folder of its
# own (ROOT/<test>/home, config, cache, data; HOME and XDG_CONFIG_HOME,
# XDG_CACHE_HOME, XDG_DATA_HOME point there), emptied whenever ctest reads the
# tests. So the user's settings never change a result, no test writes into
# them, and every run starts from empty folders.
function(orvenix_own_folders root)
  foreach(test IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "${test}" name)
    set(own "${root}/${name}")
    file(REMOVE_RECURSE "${own}")
    file(MAKE_DIRECTORY "${own}/home" "${own}/config" "${own}/cache" "${own}/data")
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT_MODIFICATION
      "HOME=set:${own}/home;XDG_CONFIG_HOME=set:${own}/config;XDG_CACHE_HOME=set:${own}/cache;XDG_DATA_HOME=set:${own}/data")
  endforeach()
endfunction()
