# The program carries the project's libraries in its own executable.
#
# The libraries are shared so that two hundred tests and benchmarks link them
# without copying them. The program itself gains nothing from that: each
# shared library it loads costs its start a file look-up, mappings, page
# faults and the dynamic loader's symbol look-ups for every exported symbol
# the others call. So the program links the very objects the shared
# libraries are made of (compiled once, for both): its calls into the
# project's code are bound when it is linked, and at its start the loader
# maps only Qt and the system's libraries.

# kn_link_program(TARGET ROOTS lib...): links TARGET against the objects of
# the ROOTS libraries and of every project library they depend on, and
# against the outside libraries these link; the shared project libraries stay
# out of its link. TARGET must not link a project library otherwise. The
# libraries are read once the whole project is configured, so that links
# added to them further down count too.
function(kn_link_program target)
    if(CMAKE_VERSION VERSION_LESS 3.19)
        kn_link_program_now(${target} ${ARGN})
    else()
        # A deferred call reads its arguments' variables when it runs: the
        # values go in as they are now.
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
            CALL kn_link_program_now ${target} ${ARGN})")
    endif()
endfunction()

function(kn_link_program_now target)
    cmake_parse_arguments(ARG "" "" "ROOTS" ${ARGN})
    get_property(project_libraries GLOBAL PROPERTY KN_LIBRARIES)
    if(NOT KN_LIBRARY_TYPE STREQUAL SHARED)
        # Static libraries (fuzz builds) are linked as they are.
        target_link_libraries(${target} PRIVATE ${ARG_ROOTS})
        return()
    endif()
    set(pending ${ARG_ROOTS})
    set(seen)
    set(outside)
    while(pending)
        list(POP_FRONT pending library)
        if(library IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${library})
        get_target_property(links ${library} LINK_LIBRARIES)
        foreach(link IN LISTS links)
            if(link IN_LIST project_libraries)
                list(APPEND pending ${link})
            elseif(link MATCHES "::" AND NOT TARGET ${link})
                message(FATAL_ERROR "kn_link_program: ${link}, linked by ${library}, is "
                    "not seen from here; make it IMPORTED_GLOBAL where it is found")
            elseif(link)
                list(APPEND outside ${link})
            endif()
        endforeach()
    endwhile()
    list(REMOVE_DUPLICATES outside)
    foreach(library IN LISTS seen)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
        target_include_directories(${target} PRIVATE
            $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${target} PRIVATE
            $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>)
        add_dependencies(${target} ${library})
    endforeach()
    target_link_libraries(${target} PRIVATE ${outside})
endfunction()
