# orvix_home_ui: the root screen with its sharing side, home page, login dialog's host and
# About screen widgets, with their assets (logo, the font's licence, the licences of the
# linked libraries).
orvix_library(orvix_home_ui
  connection_home.cpp fit_labels.cpp flow_layout.cpp recent_list.cpp orvix_about.cpp desktop.cpp
  main_app.cpp app_sharing.cpp)
target_link_libraries(orvix_home_ui
  PUBLIC orvix_home_root orvix_home_share orvix_home_login_ui orvix_viewer_ui orvix_accessibility_ui
    orvix_sharing_ui orvix_sharing_settings_ui orvix_sharing_transfer_ui orvix_app_controls
    orvix_dark_theme Qt6::Widgets)

# The licence texts of Qt and of every library the application links, as Debian ships
# them, gathered into the bundle at configure time (one resource per package).
set(ORVIX_APP_LICENSE_PACKAGES
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6dbus6
  libqcoro6core0 libqcoro6network0 libssl3 libsimdjson14 nlohmann-json3-dev
  libstdc++6 libgcc-s1 libc6)
set(_orvix_license_files)
foreach(_pkg IN LISTS ORVIX_APP_LICENSE_PACKAGES)
  set(_copyright /usr/share/doc/${_pkg}/copyright)
  if(EXISTS ${_copyright})
    set(_copy ${CMAKE_CURRENT_BINARY_DIR}/licenses/${_pkg})
    configure_file(${_copyright} ${_copy} COPYONLY)
    set_source_files_properties(${_copy} PROPERTIES QT_RESOURCE_ALIAS licenses/${_pkg})
    list(APPEND _orvix_license_files ${_copy})
  endif()
endforeach()
set(_orvix_assets ${PROJECT_SOURCE_DIR}/assets/Velmora.png
  ${PROJECT_SOURCE_DIR}/assets/ViewerText-LICENSE)
set_source_files_properties(${PROJECT_SOURCE_DIR}/assets/Velmora.png
  PROPERTIES QT_RESOURCE_ALIAS assets/Velmora.png)
set_source_files_properties(${PROJECT_SOURCE_DIR}/assets/ViewerText-LICENSE
  PROPERTIES QT_RESOURCE_ALIAS assets/ViewerText-LICENSE)
qt_add_resources(orvix_home_ui orvix_home_assets PREFIX "/"
  FILES ${_orvix_assets} ${_orvix_license_files})

# velmora_app: data/app.so, loaded by the desktop program; exports velmora_app_main only.
add_library(velmora_app MODULE app_main.cpp)
target_link_libraries(velmora_app PRIVATE orvix_home_ui orvix_accessibility_ui)
target_include_directories(velmora_app PRIVATE ${PROJECT_SOURCE_DIR}/src)
orvix_warnings(velmora_app)
set_target_properties(velmora_app PROPERTIES
  OUTPUT_NAME app PREFIX "" SUFFIX ".so"
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/velmora/data)
target_link_options(velmora_app PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/app_exports.map)
if(NOT ORVIX_SANITIZE)
  # (The sanitizer runtimes come from the executable that loads the module.)
  target_link_options(velmora_app PRIVATE -Wl,--no-undefined)
endif()
set_property(TARGET velmora_app APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/app_exports.map)

# The program folder's asset folder holds the same logo and licence text.
add_custom_command(TARGET velmora_app POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/velmora/data/vantle_assets/assets
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_orvix_assets}
    ${CMAKE_BINARY_DIR}/velmora/data/vantle_assets/assets/)
