# tessival_add_resources(target VERSION a.b.c.d [SCRIPT name.rc MANIFEST name.manifest.in]): a
# resource script of res/ (the program's, Tessival.rc with Tessival.manifest.in, unless named) as an
# object library. The version header and the manifest are generated from VERSION, so the version
# block, the About box and the manifest all say the version given here and nowhere else.
function(tessival_add_resources target)
    cmake_parse_arguments(R "" "VERSION;SCRIPT;MANIFEST" "" ${ARGN})
    if(NOT R_SCRIPT)
        set(R_SCRIPT Tessival.rc)
    endif()
    if(NOT R_MANIFEST)
        set(R_MANIFEST Tessival.manifest.in)
    endif()
    string(REGEX REPLACE "\\.in$" "" manifest_name ${R_MANIFEST})
    if(NOT R_VERSION MATCHES "^([0-9]+)\\.([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?$")
        message(FATAL_ERROR "tessival_add_resources: VERSION '${R_VERSION}' is not a.b[.c[.d]]")
    endif()
    set(TESSIVAL_VERSION_MAJOR ${CMAKE_MATCH_1})
    set(TESSIVAL_VERSION_MINOR ${CMAKE_MATCH_2})
    set(TESSIVAL_VERSION_PATCH 0)
    set(TESSIVAL_VERSION_TWEAK 0)
    if(CMAKE_MATCH_4)
        set(TESSIVAL_VERSION_PATCH ${CMAKE_MATCH_4})
    endif()
    if(CMAKE_MATCH_6)
        set(TESSIVAL_VERSION_TWEAK ${CMAKE_MATCH_6})
    endif()
    set(TESSIVAL_VERSION_DOTS
        "${TESSIVAL_VERSION_MAJOR}.${TESSIVAL_VERSION_MINOR}.${TESSIVAL_VERSION_PATCH}.${TESSIVAL_VERSION_TWEAK}")

    set(res_dir ${CMAKE_SOURCE_DIR}/res)
    set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
    configure_file(${res_dir}/version.h.in ${gen_dir}/version.h @ONLY)
    configure_file(${res_dir}/${R_MANIFEST} ${gen_dir}/${manifest_name} @ONLY)

    add_library(${target} OBJECT ${res_dir}/${R_SCRIPT})
    # windres looks for the files the script names (icon, manifest) along the include path too.
    target_include_directories(${target} PRIVATE ${gen_dir} ${res_dir})
    set_source_files_properties(${res_dir}/${R_SCRIPT} PROPERTIES OBJECT_DEPENDS
        "${res_dir}/resource.h;${res_dir}/strings.rc;${res_dir}/Tessival.ico;${gen_dir}/version.h;${gen_dir}/${manifest_name}")
endfunction()
