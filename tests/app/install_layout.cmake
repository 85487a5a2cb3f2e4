# Builds the game for release in a layout of GNUInstallDirs, installs it, moves the installed tree
# elsewhere and plays a console script with it there: every file must be in its place for that
# layout, the program must hold no path of the source or the build, and it must find its assets
# with MUATAN_ASSETS unset.
# -DSOURCE=<repository> -DSCRATCH=<folder kept between runs: the build is incremental>
# -DLAYOUT=<name> -DCONFIGURE=<;-list of -D options> -DBINDIR=<where muatan lands, relative to the
# installed tree> -DDATADIR=<likewise for the data> [-DSTAGED=1: install with DESTDIR, as packagers
# do, instead of --prefix] -DVERSION=<project version> -DSCRIPT=<console script>
set(build "${SCRATCH}/build")
set(installed "${SCRATCH}/installed-${LAYOUT}")
set(moved "${SCRATCH}/moved-${LAYOUT}")
file(REMOVE_RECURSE "${installed}" "${moved}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
endfunction()

# Each layout reconfigures the same build, which then compiles again only what the layout changes.
run("configure" "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DMUATAN_TESTS=OFF -DMUATAN_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr/local
    -UCMAKE_INSTALL_BINDIR -UCMAKE_INSTALL_DATADIR ${CONFIGURE})
set(jobs $ENV{MUATAN_BUILD_JOBS})
if(NOT jobs)
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_PHYSICAL_CORES)
endif()
run("build" "${CMAKE_COMMAND}" --build "${build}" -j ${jobs})
if(STAGED)
  set(ENV{DESTDIR} "${installed}")
  run("install" "${CMAKE_COMMAND}" --install "${build}")
  unset(ENV{DESTDIR})
else()
  run("install" "${CMAKE_COMMAND}" --install "${build}" --prefix "${installed}")
endif()
file(RENAME "${installed}" "${moved}")

set(missing "")
set(want "${BINDIR}/muatan" "${DATADIR}/muatan/assets/scenes/MenuAwal.json" "${DATADIR}/muatan/assets/icons/muatan_64.png")
foreach(size 16 32 48 64 128 256 512)
  list(APPEND want "${SHARE}/icons/hicolor/${size}x${size}/apps/muatan.png")
endforeach()
list(APPEND want "${SHARE}/applications/muatan.desktop" "${SHARE}/metainfo/io.github.muatan.Muatan.metainfo.xml"
     "${SHARE}/man/man6/muatan.6" "${SHARE}/doc/muatan/LICENSE" "${SHARE}/doc/muatan/COPYING.thirdparty")
foreach(file ${want})
  if(NOT EXISTS "${moved}/${file}")
    list(APPEND missing "${file}")
  endif()
endforeach()
if(missing)
  file(GLOB_RECURSE found RELATIVE "${moved}" "${moved}/*")
  list(FILTER found EXCLUDE REGEX "/assets/")
  message(FATAL_ERROR "not installed where the layout puts them: ${missing}\ninstalled: ${found}")
endif()
file(READ "${moved}/${SHARE}/metainfo/io.github.muatan.Muatan.metainfo.xml" metainfo)
if(NOT metainfo MATCHES "<release version=\"${VERSION}\"")
  message(FATAL_ERROR "the metainfo's release is not ${VERSION}:\n${metainfo}")
endif()

# The metainfo with the launcher it names, as the software centres read the installed tree.
find_program(appstreamcli appstreamcli NO_CACHE)
if(appstreamcli)
  run("appstreamcli validate-tree" "${appstreamcli}" validate-tree --no-net "${moved}")
endif()

# No source or build path in the program: nothing of this machine's folders travels with it.
file(STRINGS "${moved}/${BINDIR}/muatan" texts)
foreach(path "${SOURCE}" "${build}")
  string(FIND "${texts}" "${path}" at)
  if(NOT at EQUAL -1)
    string(SUBSTRING "${texts}" ${at} 200 around)
    message(FATAL_ERROR "the installed program holds the path ${path}: ...${around}")
  endif()
endforeach()

# Played from the moved tree, with a script kept there.
unset(ENV{MUATAN_ASSETS})
file(COPY "${SCRIPT}" DESTINATION "${moved}")
get_filename_component(script_name "${SCRIPT}" NAME)
execute_process(COMMAND "${moved}/${BINDIR}/muatan" --headless --temp-data --verbose --script "${moved}/${script_name}"
                WORKING_DIRECTORY "${moved}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Assets from ${moved}/${DATADIR}/muatan/assets\n")
  message(FATAL_ERROR "the installed game did not play from ${moved}/${DATADIR}/muatan/assets (exit ${rc}):\n${out}")
endif()
