# What `cmake --install` puts where (GNUInstallDirs under
# CMAKE_INSTALL_PREFIX): the programs into bin/ (the SOAP gateway installs
# itself there too, soap_gateway/CMakeLists.txt), the message catalog into
# share/ztl-vrn/messages/ and the examples into share/ztl-vrn/examples/.
include(GNUInstallDirs)

set(VRN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/ztl-vrn)

foreach(program
    ztl-vrn-qx-initialization
    ztl-vrn-qx-exportconfig
    ztl-vrn-qx-statistics-reporting-cli
    ztl-vrn-build
    ztl-vrn-build_schema
    ztl-vrn-build-repinfo
    vrn-cs)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/resources/messages/general.msg
  DESTINATION ${VRN_INSTALL_DATADIR}/messages)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${VRN_INSTALL_DATADIR}/examples
  PATTERN .gitkeep EXCLUDE)
