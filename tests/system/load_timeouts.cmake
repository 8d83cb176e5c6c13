# Read by ctest after the load tests are listed: their time limits follow the counts asked for in the
# environment (as test_load.cpp reads them), so that a full-count run gets the time it needs.
# About 5 s a release and 0.1 s a joystick sequence on a shared machine, three times over.
function(load_count name fallback out)
  # Its leading digits, as atoi reads them; none or 0 is the fallback.
  string(REGEX MATCH "^[0-9]+" n "$ENV{${name}}")
  if(n STREQUAL "" OR n EQUAL 0)
    set(n ${fallback})
  endif()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

load_count(PTZ_LOAD_RUNS 10 runs)
load_count(PTZ_LOAD_SEQUENCES 300 sequences)
math(EXPR release_timeout "30 + 15 * ${runs}")
math(EXPR stops_timeout "60 + 3 * ${sequences} / 10")
foreach(timeout release_timeout stops_timeout)
  if(${timeout} LESS 120)
    set(${timeout} 120)
  endif()
endforeach()
set_tests_properties(LoadRelease.SigintWhileWebDisplayAndKeypadRunEndsInOrder PROPERTIES TIMEOUT ${release_timeout})
set_tests_properties(LoadStops.EveryMoveIsFollowedByItsStopOnTheWire PROPERTIES TIMEOUT ${stops_timeout})
