# Installing the Linux player and packaging it (cmake --install, cpack -G DEB).
#
# Under the prefix:
#   bin/glimmerplayer, bin/scenetool
#   share/man/man6/glimmerplayer.6
#   share/glimmersaver/demo.scene                 played without a document
#   share/glimmersaver/media/program/DDS-2.png    the saver's own resources and
#   share/glimmersaver/media/shared_assets.dll/   shared_assets.dll's, as files
#                                                 TYPE-ID.ext (the player finds
#                                                 them without a .scr)
#   share/glimmersaver/glimmersaver.scr           the Windows saver and its
#   share/glimmersaver/shared_assets.dll          library, when build/win has
#                                                 them (slide show savers copy it)
#   share/xscreensaver/config/glimmerplayer.xml   the screensaver daemon's module
#   share/applications/glimmerplayer.desktop
include(GNUInstallDirs)
set(glimmer_data ${CMAKE_INSTALL_DATADIR}/glimmersaver)
set(glimmer_desktop ${GLIMMER_ROOT}/content/desktop)

install(TARGETS glimmerplayer scenetool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${glimmer_desktop}/glimmerplayer.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${glimmer_desktop}/glimmerplayer.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${glimmer_desktop}/glimmerplayer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GLIMMER_DEMO_DOCUMENT} DESTINATION ${glimmer_data})
install(FILES ${GLIMMER_ROOT}/build/win/glimmersaver.scr ${GLIMMER_ROOT}/build/win/shared_assets.dll
        DESTINATION ${glimmer_data} OPTIONAL)

# The default media, by the ids shared_assets.json gives them.
set(media ${glimmer_data}/media)
get_filename_component(ext ${GLIMMER_PROGRAM_PICTURE} EXT)
install(FILES ${GLIMMER_PROGRAM_PICTURE} DESTINATION ${media}/program RENAME DDS-2${ext})
set(manifest ${GLIMMER_ROOT}/content/shared_assets.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
file(READ ${manifest} json)
string(JSON library GET "${json}" library)
string(JSON count LENGTH "${json}" resources)
set(effects)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  glimmer_manifest_resource("${json}" ${i} ${GLIMMER_ROOT}/content ${CMAKE_BINARY_DIR}/content
    ${CMAKE_BINARY_DIR}/content/media_effects fxbuild)
  if(NOT data)
    continue()
  endif()
  if(data MATCHES "[.]fxo$")
    list(APPEND effects ${data})
  endif()
  if(type STREQUAL "RCDATA")
    set(type 10)
  endif()
  get_filename_component(ext ${data} EXT)
  install(FILES ${data} DESTINATION ${media}/${library} RENAME ${type}-${id}${ext})
endforeach()
add_custom_target(installed_media_effects ALL DEPENDS ${effects})

# Installing copies what the build made; it does not build everything first
# (the fuzzing tree and the benchmarks are no part of an installation).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimmersaver)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "Veldmoor")
set(CPACK_PACKAGE_CONTACT "glimmersaver developers <glimmersaver@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Animated scene screensaver: glimmerplayer and scenetool")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Animated scene screensaver for X displays
 glimmerplayer plays Glimmersaver scenes (pictures with light effects,
 sprites and music) in a window, the root window or a screensaver daemon's
 window; scenetool makes slide shows of your own pictures.")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Music of the common kinds: OGG and WAV (base), MP3 and FLAC (good).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
