# Run by CPack on the staged files before it builds the Debian package: the
# game itself goes to /usr/games, as Debian's policy has it for games; the
# server, simulator and track generator stay in /usr/bin. The installed game
# finds its data in /usr/share/rutvale from either.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
if(EXISTS "${staged}/bin/rutvale")
  file(MAKE_DIRECTORY "${staged}/games")
  file(RENAME "${staged}/bin/rutvale" "${staged}/games/rutvale")
endif()
