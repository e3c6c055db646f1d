# `cmake --install` puts the VST3 bundle where Linux hosts look for per-user plug-ins
# (on macOS: ~/Library/Audio/Plug-Ins/VST3).
if (APPLE)
    set (_quellar_default_vst3_dir "$ENV{HOME}/Library/Audio/Plug-Ins/VST3")
else()
    set (_quellar_default_vst3_dir "$ENV{HOME}/.vst3")
endif()
set (QUELLAR_VST3_INSTALL_DIR "${_quellar_default_vst3_dir}" CACHE PATH "Folder the VST3 bundle is installed into")

install (DIRECTORY "${QUELLAR_VST3_BUNDLE}"
         DESTINATION "${QUELLAR_VST3_INSTALL_DIR}"
         USE_SOURCE_PERMISSIONS)

# The Standalone app (as `quellar-room`) and the `quellar-render` tool go where per-user commands live.
set (QUELLAR_BIN_INSTALL_DIR "$ENV{HOME}/.local/bin" CACHE PATH "Folder the Standalone app and quellar-render are installed into")

install (TARGETS quellar_render RUNTIME DESTINATION "${QUELLAR_BIN_INSTALL_DIR}")

if (TARGET QuellarRoom_Standalone)
    install (PROGRAMS "$<TARGET_FILE:QuellarRoom_Standalone>"
             DESTINATION "${QUELLAR_BIN_INSTALL_DIR}"
             RENAME quellar-room)
endif()
