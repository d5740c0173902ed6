# Every header of the libraries compiles on its own. A unity batch compiles a
# source after the others of its batch, so a header (or source) that forgets
# an include still builds there when a batch-mate made it; the build without
# batches (-DKN_UNITY=OFF) then breaks, and so does any new user of the
# header. For each header a one-line source that includes only it is compiled
# (-O0, no code worth the name: a header's inline functions are emitted only
# where used), with the usage requirements of its library. The headers are
# found again whenever a build starts (CONFIGURE_DEPENDS), so a new header is
# checked without anyone listing it.
#
# kn_add_library defers kn_check_headers() to the end of each library
# folder (its imported targets are seen only there). Each header is compiled
# with the usage requirements of the library of that folder that lists it
# among its sources, or of the folder's last library. One object library
# <lib>_headers per library; the target kn_header_check builds them all
# (scripts/test.sh, and so CI, builds it; a plain build leaves it out).

option(KN_HEADER_CHECK "Compile every header of src/ on its own" ON)
if(KN_HEADER_CHECK)
    add_custom_target(kn_header_check)
endif()

function(kn_check_headers)
    if(NOT KN_HEADER_CHECK)
        return()
    endif()
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    get_directory_property(libraries KN_FOLDER_LIBRARIES)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.h)
    list(SORT headers)
    foreach(library ${libraries})
        set(headers_of_${library})
        get_target_property(listed ${library} SOURCES)
        foreach(header ${headers})
            if(${header} IN_LIST listed OR ${dir}/${header} IN_LIST listed)
                list(APPEND headers_of_${library} ${header})
            endif()
        endforeach()
        list(REMOVE_ITEM headers ${headers_of_${library}})
    endforeach()
    list(GET libraries -1 last)
    list(APPEND headers_of_${last} ${headers})
    foreach(library ${libraries})
        kn_check_headers_of(${library} ${dir} ${headers_of_${library}})
    endforeach()
endfunction()

function(kn_check_headers_of library dir)
    set(headers ${ARGN})
    if(NOT headers)
        return()
    endif()
    set(out ${CMAKE_BINARY_DIR}/header_check/${library})
    set(sources)
    foreach(header ${headers})
        string(MAKE_C_IDENTIFIER ${header} stem)
        set(source ${out}/${stem}.cpp)
        # Written only when it changes: nothing is rebuilt for nothing.
        file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${dir}/${header}\"\n" @ONLY)
        list(APPEND sources ${source})
    endforeach()
    set(check ${library}_headers)
    add_library(${check} OBJECT EXCLUDE_FROM_ALL ${sources})
    get_target_property(links ${library} LINK_LIBRARIES)
    target_link_libraries(${check} PRIVATE ${library} ${links})
    kn_apply_defaults(${check})
    target_compile_options(${check} PRIVATE -O0)
    set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
        UNITY_BUILD OFF)
    add_dependencies(kn_header_check ${check})
endfunction()
