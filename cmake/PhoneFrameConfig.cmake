# The PhoneFrame kit, found where it is installed: `find_package(PhoneFrame REQUIRED)` at the top of a project of
# one's own gives add_resident_application and add_phonesim_scenario, the frame (built from its sources with the
# project) and phonesim. Every path is taken from where this file lies, so the kit works from any prefix.
get_filename_component(PHONEFRAME_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../../.. ABSOLUTE)
set(PHONEFRAME_KIT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PHONEFRAME_TOOLS_DIR ${CMAKE_CURRENT_LIST_DIR}/tools)
set(PHONEFRAME_FRAME_TARGET phoneframe_frame)
set(PHONEFRAME_PHONESIM ${PHONEFRAME_PREFIX}/bin/phonesim)
set(PHONEFRAME_SCENARIO_RUNNER ${CMAKE_CURRENT_LIST_DIR}/tools/run_scenario.sh)

# The phone's build assembles the frame's last procedure; a language is enabled in the scope of the project's top,
# where find_package is called.
if(PHONE_IMAGES)
  enable_language(ASM)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ResidentApplication.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Frame.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PhonesimScenario.cmake)
if(NOT TARGET ${PHONEFRAME_FRAME_TARGET})
  phoneframe_add_frame(${PHONEFRAME_FRAME_TARGET} ${PHONEFRAME_PREFIX}/share/phoneframe/frame
                       ${PHONEFRAME_PREFIX}/include/phoneframe)
endif()
