# The Debian package, made by `cpack -G DEB` in a build tree (scripts/package.sh does it all):
# everything the install rules put under /usr, its library dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME circle-area)
set(CPACK_PACKAGE_VENDOR "The circle-area developers")
set(CPACK_PACKAGE_CONTACT "${CIRCLE_AREA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "estimate the area of the unit circle with random points")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Folders in the package are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CIRCLE_AREA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The result lines are Korean: without a font with Hangul they show as boxes. The plugins the
# window loads, on X11 and in a Wayland session alike, are the xcb platform, the compose input
# context and the image formats of libqt6gui6 and libqt6svg6, which the shared-library
# dependencies already bring. Qt's Wayland platform comes only in a package with the compositor's
# plugins and eight QML and Quick libraries: suggested, since without it the window runs
# through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-nanum | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
# The extended description, below the summary line that CPack takes from above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Circle Area scatters a chosen number of random points evenly over a square,
plots each one over the outlines of the square and of the circle inside it
(red inside the circle, blue outside) and estimates the circle's area from
the share of points inside, with the estimate's error against pi.
.
The random sequence always starts the same way, so the runs since the
program started can be repeated exactly. The command-line tool
circle-area-cli makes the same runs on a terminal, with results as text,
CSV or JSON.")

# lintian finds no error and no warning in the package (scripts/check-package.sh fails on
# either). It notes one thing at its informational level, left as it is:
# binary-has-unneeded-section .comment: CPack's strip leaves the compiler's version notes, a few
# hundred bytes.
# Every time stamp in the archive is SOURCE_DATE_EPOCH when that is set (CPack takes it from the
# environment; scripts/package.sh sets it from the last commit), so the same sources give the
# same package.

include(CPack)
