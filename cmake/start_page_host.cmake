# The browser start page's host. Only the host is chosen when building: the program writes
# "http://" + host + "/" + its fixed query, so a value with a scheme, a port or a path would make
# an address nobody meant. Included by the top-level CMakeLists.txt; also a script for the tests:
#   cmake -DSTARTER_START_PAGE_HOST=<value> -P cmake/start_page_host.cmake

function(starter_check_start_page_host host)
  set(what "STARTER_START_PAGE_HOST must be a host name only (such as bazaro.tarmelo.test)")
  if(host MATCHES "://")
    message(FATAL_ERROR "${what}: \"${host}\" has a scheme; the program always uses http://")
  elseif(host MATCHES ":")
    message(FATAL_ERROR "${what}: \"${host}\" has a port; the start page is always on port 80")
  elseif(host MATCHES "[/?#]")
    message(FATAL_ERROR "${what}: \"${host}\" has a path or query; the program adds its own")
  elseif(NOT host MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "${what}: \"${host}\" is not a host name")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  starter_check_start_page_host("${STARTER_START_PAGE_HOST}")
endif()
