# `cmake --install` puts each plug-in format where Linux hosts look for per-user plug-ins
# (on macOS: ~/Library/Audio/Plug-Ins/<format>).
function (quellar_install_folder variable format linux_folder)
    if (APPLE)
        set (default_folder "$ENV{HOME}/Library/Audio/Plug-Ins/${format}")
    else()
        set (default_folder "$ENV{HOME}/${linux_folder}")
    endif()
    set (${variable} "${default_folder}" CACHE PATH "Folder the ${format} plug-in is installed into")
endfunction()

quellar_install_folder (QUELLAR_VST3_INSTALL_DIR VST3 .vst3)
install (DIRECTORY "${QUELLAR_VST3_BUNDLE}" DESTINATION "${QUELLAR_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)

if (TARGET QuellarRoom_LV2)
    quellar_install_folder (QUELLAR_LV2_INSTALL_DIR LV2 .lv2)
    install (DIRECTORY "${QUELLAR_LV2_BUNDLE}" DESTINATION "${QUELLAR_LV2_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
endif()

if (TARGET QuellarRoom_CLAP)
    quellar_install_folder (QUELLAR_CLAP_INSTALL_DIR CLAP .clap)
    install (PROGRAMS "${QUELLAR_CLAP_FILE}" DESTINATION "${QUELLAR_CLAP_INSTALL_DIR}")
endif()

# The Standalone app (as `quellar-room`) and the `quellar-render` tool go where per-user commands live.
set (QUELLAR_BIN_INSTALL_DIR "$ENV{HOME}/.local/bin" CACHE PATH "Folder the Standalone app and quellar-render are installed into")

install (TARGETS quellar_render RUNTIME DESTINATION "${QUELLAR_BIN_INSTALL_DIR}")

if (TARGET QuellarRoom_Standalone)
    install (PROGRAMS "$<TARGET_FILE:QuellarRoom_Standalone>"
             DESTINATION "${QUELLAR_BIN_INSTALL_DIR}"
             RENAME quellar-room)
endif()
