# The kit as it installs (`cmake --install build --prefix P`) and as one Debian package (`cpack -G DEB` in the
# build folder): phonesim, the frame's headers and sources, the phone's toolchain file and link script, the tools
# that check an image while it is built, the CMake package PhoneFrame, and the example to start from.
include(CMakePackageConfigHelpers)
set(PHONEFRAME_VERSION 1.0.0)
set(package_dir lib/cmake/PhoneFrame)

install(TARGETS phonesim RUNTIME DESTINATION bin)
install(TARGETS phonesim_dynarmic LIBRARY DESTINATION lib/phonesim)  # found from bin/ as ../lib/phonesim
file(GLOB frame_headers ${CMAKE_SOURCE_DIR}/frame/*.h)
install(FILES ${frame_headers} DESTINATION include/phoneframe/frame)
install(FILES ${CMAKE_SOURCE_DIR}/frame/resident.cpp ${CMAKE_SOURCE_DIR}/frame/settings_block.cpp
              ${CMAKE_SOURCE_DIR}/frame/release_image.cpp ${CMAKE_SOURCE_DIR}/frame/release_image_arm.S
        DESTINATION share/phoneframe/frame)
install(DIRECTORY docs/example/ DESTINATION share/phoneframe/example)
install(FILES cmake/PhoneFrameConfig.cmake cmake/ResidentApplication.cmake cmake/Frame.cmake
              cmake/PhonesimScenario.cmake
        DESTINATION ${package_dir})
install(FILES cmake/phone/toolchain.cmake cmake/phone/image.ld DESTINATION ${package_dir}/phone)
install(PROGRAMS tools/phone_rules.py tools/phone_image_check.py phonesim/testing/run_scenario.sh
        DESTINATION ${package_dir}/tools)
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
