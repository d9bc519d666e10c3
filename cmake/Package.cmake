# The Debian package (`cpack -G DEB` in the build tree) and the documents that go with every
# installation: the licence in Debian's machine-readable copyright format and a changelog.
set(PLUMWICK_PACKAGE_MAINTAINER "The Plumwick developers <plumwick@users.noreply.github.com>"
  CACHE STRING "Name and mail address in the package's Maintainer field and changelog")
set(PLUMWICK_DOC_BINARY_DIR ${PROJECT_BINARY_DIR}/doc)
set(PLUMWICK_METAINFO ${PROJECT_SOURCE_DIR}/data/io.github.plumwick.Plumwick.metainfo.xml)
# The files read while configuring: a change to one of them configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PLUMWICK_METAINFO} ${PROJECT_SOURCE_DIR}/LICENSE)

# plumwick_changelog_date(OUT YYYY-MM-DD): the date as a changelog's trailer line writes it
# (RFC 5322, at midnight UTC); the weekday from Sakamoto's formula.
function(plumwick_changelog_date out iso_date)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" match "${iso_date}")
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  math(EXPR month_index "${month} - 1")
  set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  list(GET month_offsets ${month_index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekday_names ${weekday} weekday_name)
  list(GET month_names ${month_index} month_name)
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# plumwick_license_terms(OUT LICENSE_FILE): the licence's terms, from its first paragraph on,
# indented as the continuation lines of a Debian control field.
function(plumwick_license_terms out file)
  file(READ ${file} text)
  string(REGEX REPLACE "^.*\n\nPermission" "Permission" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n" "\n " text " ${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The metainfo's release list is the one record of releases: the changelog takes this
# version's date from it, so a version without its release entry stops here.
file(READ ${PLUMWICK_METAINFO} metainfo)
set(release_pattern "<release version=\"${PROJECT_VERSION}\" date=\"([0-9-]+)\"")
if(NOT metainfo MATCHES "${release_pattern}")
  message(FATAL_ERROR "${PLUMWICK_METAINFO} has no dated release entry for ${PROJECT_VERSION}")
endif()
plumwick_changelog_date(PLUMWICK_RELEASE_DATE ${CMAKE_MATCH_1})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PLUMWICK_DOC_BINARY_DIR}/changelog @ONLY)

plumwick_license_terms(PLUMWICK_LICENSE_TEXT ${PROJECT_SOURCE_DIR}/LICENSE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PLUMWICK_DOC_BINARY_DIR}/copyright @ONLY)

# gzip -n: no name or time in the header, so the same changelog gives the same bytes.
add_custom_command(
  OUTPUT ${PLUMWICK_DOC_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nkf ${PLUMWICK_DOC_BINARY_DIR}/changelog
  DEPENDS ${PLUMWICK_DOC_BINARY_DIR}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(plumwick_changelog ALL DEPENDS ${PLUMWICK_DOC_BINARY_DIR}/changelog.gz)
install(FILES ${PLUMWICK_DOC_BINARY_DIR}/copyright ${PLUMWICK_DOC_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME plumwick)
set(CPACK_PACKAGE_CONTACT "${PLUMWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: keep a little bird in the air through pipes")
# CPack's Debian generator writes XML's special characters (apostrophe, quote, ampersand, angle
# brackets) of this text into the package as XML entities, so the text avoids them.
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description.txt)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian keeps the programs of games in /usr/games; an installation anywhere else keeps them
# in bin, where a user's own prefix has them on PATH.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebStaging.cmake)
set(CPACK_PLUMWICK_OBJCOPY ${CMAKE_OBJCOPY})
include(CPack)
