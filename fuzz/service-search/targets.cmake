# Fuzz targets of the service's name search: the expression parser with the matcher, and the
# condition reader with the whole search.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
quillmere_fuzz_target(service_search_expression ${_dir}/expression_fuzz.cpp quillmere_service_core ${_dir}/corpus/expression)
quillmere_fuzz_target(service_search_condition ${_dir}/condition_fuzz.cpp quillmere_service_core ${_dir}/corpus/condition)
foreach(_target service_search_expression service_search_condition)
  target_include_directories(${_target}_replay PRIVATE ${_dir})
  if(TARGET ${_target})
    target_include_directories(${_target} PRIVATE ${_dir})
  endif()
endforeach()
