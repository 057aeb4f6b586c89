# Fuzz target of the service's HTTP side: the request-body readers and the Range reader.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
quillmere_fuzz_target(service_http_requests ${_dir}/requests_fuzz.cpp quillmere_service_core ${_dir}/corpus/requests)
