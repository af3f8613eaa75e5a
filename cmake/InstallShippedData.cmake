# Runs at install time: puts the shipped databases into Install/ beside the program, as the
# install copies the start-up's merge brings into the user's data. A file goes in only when its
# content differs from what an earlier install put there. The merge deletes an install copy once
# it has brought it in; putting the same data back at every install (the run command installs
# before every start) would bring back a question about every section the user has changed since,
# although a file is offered only once. Install/installed-data.txt records the SHA-256 of each
# file as last installed; delete it to have the data installed again.
#
# Expects STRATIVO_INSTALL_DIR (the program's folder below the prefix) and STRATIVO_DATA_DIR (the
# folder of the shipped files).
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(installDir "${prefix}/${STRATIVO_INSTALL_DIR}/Install")
set(record "$ENV{DESTDIR}${installDir}/installed-data.txt")

set(installed "")
if(EXISTS "${record}")
    file(STRINGS "${record}" installed)
endif()
set(entries "")
foreach(name materials.dat composition.dat)
    file(SHA256 "${STRATIVO_DATA_DIR}/${name}" hash)
    set(entry "${name} ${hash}")
    list(FIND installed "${entry}" at)
    if(at GREATER -1)
        message(STATUS "Up-to-date: ${installDir}/${name} (installed before, not put back)")
    else()
        # Keeps the file's time, which the merge compares with the user's copy.
        file(INSTALL "${STRATIVO_DATA_DIR}/${name}" DESTINATION "${installDir}")
    endif()
    list(APPEND entries "${entry}")
endforeach()
list(JOIN entries "\n" text)
file(WRITE "${record}" "${text}\n")
