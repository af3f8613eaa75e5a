# Runs at install time: writes strativo.ini beside the installed program. Its "Data files"
# section tells the start-up merge to bring the install copies of the databases from Install/
# into the maker's shared data folder, which is found from the program's folder the way the
# program finds it: the folder up to the last folder named "Quorvane" (in any case) followed by
# "Quorvane/", else up to the last one named "7qv" followed by "7qv/", else /opt/Quorvane/; then
# "Common Files/".
# Folders inside the installed tree are written relative to the program's folder, so that a
# copied or moved tree merges into its own databases and never into the original tree's.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(programDir "${prefix}/${STRATIVO_INSTALL_DIR}/")
if(programDir MATCHES ",")
    message(FATAL_ERROR "The install folder ${programDir} holds a comma, which strativo.ini "
                        "cannot express; choose another prefix.")
endif()

# The maker folder nearest the program whose whole name is the marker, as the program finds it:
# a folder further up, or one whose name only contains the marker, is never it.
string(TOUPPER "${programDir}" upper)
if(upper MATCHES "^(.*/)?QUORVANE/")
    string(LENGTH "${CMAKE_MATCH_1}" at)
    string(SUBSTRING "${programDir}" 0 ${at} lead)
    set(makerDir "${lead}Quorvane/")
elseif(upper MATCHES "^(.*/)?7QV/")
    string(LENGTH "${CMAKE_MATCH_1}" at)
    string(SUBSTRING "${programDir}" 0 ${at} lead)
    set(makerDir "${lead}7qv/")
else()
    set(makerDir "/opt/Quorvane/")
endif()
set(sharedDir "${makerDir}Common Files/")
set(installDir "Install/")
# The shared folder relative to the program's folder when it lies inside the tree.
string(LENGTH "${prefix}/" prefixLength)
string(SUBSTRING "${sharedDir}" 0 ${prefixLength} sharedLead)
if(sharedLead STREQUAL "${prefix}/")
    file(RELATIVE_PATH sharedDir "${programDir}" "${sharedDir}")
    if(NOT sharedDir MATCHES "/$")
        string(APPEND sharedDir "/")
    endif()
endif()

set(config "$ENV{DESTDIR}${programDir}strativo.ini")
message(STATUS "Installing: ${config}")
file(WRITE "${config}"
     "[Data files]\n"
     "materials.dat=${sharedDir},${installDir}\n"
     "composition.dat=${sharedDir},${installDir}\n")
