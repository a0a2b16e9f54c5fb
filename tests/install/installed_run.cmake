# Installs the build into a fresh prefix, moves that prefix elsewhere (so nothing can lean on the
# place it was installed to or on the build folder) and plays the first ladder level from it.
# Needs BUILD (the build folder) and WORK (a scratch folder); MODULE, the window module's place in
# the prefix, when the build has a window: the installed game must open its window from there.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/staged
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install into ${WORK}/staged failed: ${rc}")
endif()
file(RENAME ${WORK}/staged ${WORK}/moved)
set(prefix ${WORK}/moved)
foreach(f bin/loopline share/loopline/settings.json share/loopline/vehicles.json
          share/applications/com.quorvane.loopline.desktop
          share/icons/hicolor/scalable/apps/com.quorvane.loopline.svg
          share/metainfo/com.quorvane.loopline.metainfo.xml)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()

execute_process(COMMAND ${prefix}/bin/loopline --headless --autoplay ladder 1 --data-dir ${WORK}/data
                        --log-level info
                WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game failed (${rc}):\n${out}\n${err}")
endif()
string(FIND "${out}${err}" "content from ${prefix}/share/loopline" at)
if(at LESS 0)
  message(FATAL_ERROR "the installed game did not read its installed content:\n${out}\n${err}")
endif()
if(MODULE)
  if(NOT EXISTS ${prefix}/${MODULE})
    message(FATAL_ERROR "the install lacks ${MODULE}")
  endif()
  # A window run (SDL's offscreen driver, allowed for scripts) loads the installed module.
  file(WRITE ${WORK}/window.llscript "at 0.2 expect scene MainMenu\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen
                          SDL_AUDIODRIVER=dummy "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:detect_leaks=0"
                          ${prefix}/bin/loopline --script ${WORK}/window.llscript --start-scene MainMenu
                          --data-dir ${WORK}/window-data --log-level info
                  WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed game's window run failed (${rc}):\n${out}\n${err}")
  endif()
  string(FIND "${out}${err}" "window module ${prefix}/${MODULE}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the installed game did not open its installed window module:\n${out}\n${err}")
  endif()
endif()

# Any library of its own comes from the moved prefix, never from the build folder.
execute_process(COMMAND ldd ${prefix}/bin/loopline OUTPUT_VARIABLE libs)
string(REGEX MATCHALL "libll_[a-z]+\\.so => [^\n]*" own "${libs}")
foreach(line IN LISTS own)
  string(FIND "${line}" "${prefix}/" at)
  if(at LESS 0)
    message(FATAL_ERROR "the installed game links a library from outside its prefix: ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
