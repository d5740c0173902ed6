# Every header and every source of the libraries compiles on its own. A unity
# batch compiles a source after the others of its batch, so a header or a
# source that forgets an include still builds there when a batch-mate made
# it; the build without batches (-DKN_UNITY=OFF) then breaks, and so does any
# new user of the header or any new batch order.
#
# For each header a one-line source that includes only it is compiled (-O0,
# no code worth the name: a header's inline functions are emitted only where
# used), with the usage requirements of its library. The headers are found
# again whenever a build starts (CONFIGURE_DEPENDS), so a new header is
# checked without anyone listing it. Each source of a library is compiled
# alone, outside any batch, with the library's own definitions and options
# and its usage requirements, at -O0: what is checked is that it parses, and
# the objects only serve ccache, which makes a second check nearly free.
#
# kn_add_library defers kn_check_headers() to the end of each library
# folder (its imported targets are seen only there). Each header is compiled
# with the usage requirements of the library of that folder that lists it
# among its sources, or of the folder's last library. One object library
# <lib>_headers and one <lib>_sources per library; the targets
# kn_header_check and kn_source_check build them all (scripts/test.sh, and so
# CI, builds both; a plain build leaves them out).

option(KN_HEADER_CHECK "Compile every header and every source of src/ on its own" ON)
if(KN_HEADER_CHECK)
    add_custom_target(kn_header_check)
    add_custom_target(kn_source_check)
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
        kn_check_sources_of(${library})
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

function(kn_check_sources_of library)
    get_target_property(listed ${library} SOURCES)
    get_target_property(base ${library} SOURCE_DIR)
    set(sources)
    foreach(source ${listed})
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${base})
        # Generated sources (moc, resources) are not checked.
        string(FIND "${source}" "${PROJECT_SOURCE_DIR}/src/" at)
        if(source MATCHES "\\.cpp$" AND at EQUAL 0)
            list(APPEND sources ${source})
        endif()
    endforeach()
    if(NOT sources)
        return()
    endif()
    set(check ${library}_sources)
    add_library(${check} OBJECT EXCLUDE_FROM_ALL ${sources})
    get_target_property(links ${library} LINK_LIBRARIES)
    target_link_libraries(${check} PRIVATE ${library} ${links})
    # The library's own definitions and options (those it keeps to itself
    # included); -O0 last, so that it wins.
    target_compile_definitions(${check} PRIVATE
        $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_compile_options(${check} PRIVATE
        $<TARGET_PROPERTY:${library},COMPILE_OPTIONS> -O0)
    set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
        UNITY_BUILD OFF)
    add_dependencies(kn_source_check ${check})
endfunction()
