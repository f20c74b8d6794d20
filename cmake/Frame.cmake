# The frame every resident application carries, built from its sources for whichever build includes this (the
# kit ships them, not a library, since one install serves the desk's compiler and the phone's).
#   phoneframe_add_frame(TARGET SOURCE_DIR INCLUDE_DIR): SOURCE_DIR holds the frame's .cpp and .S files,
#   INCLUDE_DIR the folder above frame/*.h.
include_guard(GLOBAL)

function(phoneframe_add_frame target source_dir include_dir)
  # The last procedure must not keep a frame when it jumps into the free routine; on the phone that takes assembly.
  if(PHONE_IMAGES)
    set(release_image ${source_dir}/release_image_arm.S)
  else()
    set(release_image ${source_dir}/release_image.cpp)
  endif()
  add_library(${target} STATIC ${source_dir}/resident.cpp ${source_dir}/settings_block.cpp ${release_image})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PHONEFRAME_CXX_RULES}>)
  target_include_directories(${target} PUBLIC ${include_dir})
endfunction()
