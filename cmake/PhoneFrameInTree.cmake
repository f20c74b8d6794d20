# The kit's functions over this source tree, as the installed package (PhoneFrameConfig.cmake) gives them to a
# project of one's own: this project builds its deliverables with them too.
set(PHONEFRAME_KIT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PHONEFRAME_TOOLS_DIR ${CMAKE_SOURCE_DIR}/tools)
set(PHONEFRAME_FRAME_TARGET frame)
set(PHONEFRAME_PHONESIM $<TARGET_FILE:phonesim>)
set(PHONEFRAME_SCENARIO_RUNNER ${CMAKE_SOURCE_DIR}/phonesim/testing/run_scenario.sh)
include(${CMAKE_CURRENT_LIST_DIR}/ResidentApplication.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Frame.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PhonesimScenario.cmake)
