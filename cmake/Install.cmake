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
