# The program folder build/<preset>/velmora/, laid out as the program runs from it:
# Velmora, liborvix_web.so, liborvix_windows.so, orvix-mcp, orvix-cli, data/app.so and
# data/vantle_assets/ (the repository's assets/). `cmake --install` puts that folder under
# the prefix (default /opt/velmora) with a desktop entry and the icon in the hicolor theme.
set(VELMORA_FOLDER ${CMAKE_BINARY_DIR}/velmora)

# The prefix defaults to /opt/velmora, also in a build folder configured before this rule
# (where CMake's own default /usr/local is already cached); a prefix chosen later stays.
if(NOT VELMORA_PREFIX_SET AND (CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT
                               OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
  set(CMAKE_INSTALL_PREFIX /opt/velmora CACHE PATH "Where the program folder is installed" FORCE)
endif()
set(VELMORA_PREFIX_SET ON CACHE INTERNAL "")
# Desktop menus read entries and icons from /usr/share, or from a prefix's share/ (a
# -DVELMORA_SHARE_DIR=... chooses another place).
if(NOT VELMORA_SHARE_DIR)
  if(CMAKE_INSTALL_PREFIX STREQUAL "/opt/velmora")
    set(VELMORA_SHARE_DIR /usr/share)
  else()
    set(VELMORA_SHARE_DIR ${CMAKE_INSTALL_PREFIX}/share)
  endif()
endif()

set(_velmora_copies
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_FOLDER}/data/vantle_assets
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
    $<TARGET_FILE:orvix_web> $<TARGET_FILE:orvix_windows>
    $<TARGET_FILE:orvix-mcp> $<TARGET_FILE:orvix-cli> ${VELMORA_FOLDER}/)
set(_velmora_parts Velmora orvix_web orvix_windows orvix-mcp orvix-cli)
if(TARGET velmora_app)
  get_target_property(_velmora_app_dir velmora_app LIBRARY_OUTPUT_DIRECTORY)
  if(NOT _velmora_app_dir STREQUAL "${VELMORA_FOLDER}/data")  # else it is built in place
    list(APPEND _velmora_copies
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:velmora_app>
        ${VELMORA_FOLDER}/data/app.so)
  endif()
  list(APPEND _velmora_parts velmora_app)
endif()
file(GLOB_RECURSE _velmora_assets CONFIGURE_DEPENDS
  RELATIVE ${PROJECT_SOURCE_DIR}/assets ${PROJECT_SOURCE_DIR}/assets/*)
foreach(_asset IN LISTS _velmora_assets)
  get_filename_component(_asset_dir ${_asset} DIRECTORY)
  list(APPEND _velmora_copies
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_FOLDER}/data/vantle_assets/${_asset_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/assets/${_asset}
      ${VELMORA_FOLDER}/data/vantle_assets/${_asset})
endforeach()

add_custom_target(velmora_folder ALL ${_velmora_copies}
  COMMENT "Assembling the program folder ${VELMORA_FOLDER}" VERBATIM)
add_dependencies(velmora_folder ${_velmora_parts})

# The icon for the desktop's theme, from the artwork when there is one.
add_executable(velmora-icon icon_tool.cpp)
target_link_libraries(velmora-icon PRIVATE velmora_shell)
orvix_warnings(velmora-icon)
if(EXISTS ${PROJECT_SOURCE_DIR}/assets/Velmora.png)
  set(_velmora_artwork ${PROJECT_SOURCE_DIR}/assets/Velmora.png)
else()
  set(_velmora_artwork "")
endif()
set(_velmora_icon ${CMAKE_CURRENT_BINARY_DIR}/velmora.png)
add_custom_command(OUTPUT ${_velmora_icon}
  COMMAND velmora-icon "${_velmora_artwork}" 256 ${_velmora_icon}
  DEPENDS velmora-icon ${_velmora_artwork} VERBATIM)
add_custom_target(velmora_theme_icon ALL DEPENDS ${_velmora_icon})

install(DIRECTORY ${VELMORA_FOLDER}/ DESTINATION . USE_SOURCE_PERMISSIONS)
# The entry names the folder the program is installed in (the prefix at install time).
set(_velmora_entry ${CMAKE_CURRENT_SOURCE_DIR}/velmora.desktop.in)
install(CODE "
  set(VELMORA_INSTALL_FOLDER \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${_velmora_entry}\" \"${CMAKE_CURRENT_BINARY_DIR}/velmora.desktop\" @ONLY)
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velmora.desktop
  DESTINATION ${VELMORA_SHARE_DIR}/applications)
install(FILES ${_velmora_icon} DESTINATION ${VELMORA_SHARE_DIR}/icons/hicolor/256x256/apps)
