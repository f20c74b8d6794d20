# The kit as it installs (`cmake --install build --prefix P`) and as one Debian package (`cpack -G DEB` in the
# build folder): phonesim and its settings editor, the frame's headers and sources, the phone's toolchain file and
# link script, the tools that check an image while it is built, the CMake package PhoneFrame, and the example to
# start from.
include(CMakePackageConfigHelpers)
set(PHONEFRAME_VERSION ${PROJECT_VERSION})
set(package_dir lib/cmake/PhoneFrame)

install(TARGETS phonesim RUNTIME DESTINATION bin)
# The settings editor, which `phoneframe settings` runs.
install(TARGETS phoneframe-settings RUNTIME DESTINATION libexec/phoneframe)
install(TARGETS phonesim_dynarmic LIBRARY DESTINATION lib/phonesim)  # found from bin/ as ../lib/phonesim
if(TARGET phonesim_llvm_stand_in)
  install(TARGETS phonesim_llvm_stand_in LIBRARY DESTINATION lib/phonesim)  # loaded before it, from the same folder
endif()
file(GLOB frame_headers ${CMAKE_SOURCE_DIR}/frame/*.h)
install(FILES ${frame_headers} DESTINATION include/phoneframe/frame)
install(FILES ${CMAKE_SOURCE_DIR}/frame/resident.cpp ${CMAKE_SOURCE_DIR}/frame/settings_block.cpp
              ${CMAKE_SOURCE_DIR}/frame/release_image.cpp ${CMAKE_SOURCE_DIR}/frame/release_image_arm.S
        DESTINATION share/phoneframe/frame)
install(DIRECTORY docs/example/ DESTINATION share/phoneframe/example)
install(FILES cmake/PhoneFrameConfig.cmake cmake/ResidentApplication.cmake cmake/Frame.cmake
              cmake/PhonesimScenario.cmake cmake/KitArguments.cmake
        DESTINATION ${package_dir})
install(FILES cmake/phone/toolchain.cmake cmake/phone/image.ld DESTINATION ${package_dir}/phone)
install(PROGRAMS tools/phone_rules.py tools/phone_image_check.py phonesim/testing/run_scenario.sh
        DESTINATION ${package_dir}/tools)
# The phoneframe command, the template of its new projects and its reader of image sizes (beside the image check
# whose reading of ELF files it shares).
install(PROGRAMS phoneframe/phoneframe.sh DESTINATION bin RENAME phoneframe)
install(DIRECTORY phoneframe/template/ DESTINATION share/phoneframe/template)
install(PROGRAMS phoneframe/image_size.py DESTINATION ${package_dir}/tools)

# The documentation, where Debian keeps a package's: the README with the docs it links (docs/ beside it, pictures
# and all), the copyright and the changelog in share/doc/phoneframe; every manual page of docs/man in share/man.
# The refusals of the phone's rules name the installed page (tools/phone_rules.py finds it from where it lies).
set(doc_dir share/doc/phoneframe)
install(FILES README.md cmake/package/copyright DESTINATION ${doc_dir})
install(DIRECTORY docs/ DESTINATION ${doc_dir}/docs PATTERN man EXCLUDE)
# Compressed, as Debian's changelogs and manual pages are.
function(phoneframe_install_gzipped file destination)
  get_filename_component(name ${file} NAME)
  set(packed ${CMAKE_BINARY_DIR}/gzipped/${name}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gzipped
    COMMAND gzip -9nc ${file} > ${packed}
    DEPENDS ${file} VERBATIM)
  add_custom_target(gzipped_${name} ALL DEPENDS ${packed})
  install(FILES ${packed} DESTINATION ${destination})
endfunction()
phoneframe_install_gzipped(${CMAKE_SOURCE_DIR}/cmake/package/changelog ${doc_dir})
file(GLOB manual_pages ${CMAKE_SOURCE_DIR}/docs/man/*.1)
foreach(page ${manual_pages})
  phoneframe_install_gzipped(${page} share/man/man1)
endforeach()

write_basic_package_version_file(${CMAKE_BINARY_DIR}/PhoneFrameConfigVersion.cmake
  VERSION ${PHONEFRAME_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/PhoneFrameConfigVersion.cmake DESTINATION ${package_dir})

# The package's dependencies: the libraries phonesim runs on (found by dpkg-shlibdeps), the font it draws with,
# what a person builds an application with, and the phone's compiler, without which only the desk's images build.
set(CPACK_PACKAGE_NAME phoneframe)
set(CPACK_PACKAGE_VERSION ${PHONEFRAME_VERSION})
set(CPACK_PACKAGE_CONTACT "Phone residents team <phone-residents@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "phonesim and the frame for resident applications of a feature phone")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unifont, cmake (>= 3.25), ninja-build, g++, python3, binutils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "gcc-arm-none-eabi, binutils-arm-none-eabi, libnewlib-arm-none-eabi, libstdc++-arm-none-eabi-dev")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gdb-multiarch")
include(CPack)
