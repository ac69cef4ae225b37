# Read by cpack when it runs: the package's library dependencies come from dpkg-shlibdeps
# (package dpkg-dev) where it is present; without it the package names only its fixed
# dependencies, and says so.
find_program(VELORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  message(WARNING "dpkg-shlibdeps (package dpkg-dev) is missing: the package lists no library dependencies")
endif()
