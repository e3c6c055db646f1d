# The layout of a release (the Debian package and the tarball): the plug-ins under lib/, the
# commands under bin/, the desktop entry, icon and manual pages under share/. `scripts/package`
# installs it into a staging folder:
#   cmake --install build --component release --prefix /usr
# A plain `cmake --install` leaves it out and installs for the current user only.
set (release COMPONENT release EXCLUDE_FROM_ALL)

install (DIRECTORY "${QUELLAR_VST3_BUNDLE}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS ${release})
if (TARGET QuellarRoom_LV2)
    install (DIRECTORY "${QUELLAR_LV2_BUNDLE}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS ${release})
endif()
if (TARGET QuellarRoom_CLAP)
    install (PROGRAMS "${QUELLAR_CLAP_FILE}" DESTINATION lib/clap ${release})
endif()

install (TARGETS quellar_render RUNTIME DESTINATION bin ${release})
if (TARGET QuellarRoom_Standalone)
    install (PROGRAMS "$<TARGET_FILE:QuellarRoom_Standalone>" DESTINATION bin RENAME quellar-room ${release})
    install (FILES "${PROJECT_SOURCE_DIR}/packaging/quellar-room.desktop" DESTINATION share/applications ${release})
    install (FILES "${PROJECT_SOURCE_DIR}/packaging/quellar-room.svg" DESTINATION share/icons/hicolor/scalable/apps ${release})
endif()

# The manual pages carry the project's version.
foreach (page quellar-render quellar-room)
    configure_file ("${PROJECT_SOURCE_DIR}/packaging/man/${page}.1.in" "${PROJECT_BINARY_DIR}/man/${page}.1" @ONLY)
    install (FILES "${PROJECT_BINARY_DIR}/man/${page}.1" DESTINATION share/man/man1 ${release})
endforeach()
