# What a Windows user gets: zarvolt.exe with the Qt libraries, the Windows platform plugin and
# the compiler's runtime beside it, as an NSIS installer and as a zip of the same tree.
# The same files are copied beside the programs in the build tree, so that they run from there.

get_target_property(ZARVOLT_QT_CORE_DLL Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(ZARVOLT_QT_BIN_DIR ${ZARVOLT_QT_CORE_DLL} DIRECTORY)
get_filename_component(ZARVOLT_QT_PLUGIN_DIR ${ZARVOLT_QT_BIN_DIR}/../plugins ABSOLUTE)

set(ZARVOLT_WINDOWS_DLLS ${ZARVOLT_QT_BIN_DIR}/Qt6Core.dll ${ZARVOLT_QT_BIN_DIR}/Qt6Gui.dll
                         ${ZARVOLT_QT_BIN_DIR}/Qt6Widgets.dll)
# The compiler's runtime, where the POSIX-thread mingw-w64 keeps it.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE ZARVOLT_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
                OUTPUT_VARIABLE ZARVOLT_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(ZARVOLT_WINPTHREAD libwinpthread-1.dll
          PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)
list(APPEND ZARVOLT_WINDOWS_DLLS ${ZARVOLT_LIBSTDCXX} ${ZARVOLT_LIBGCC} ${ZARVOLT_WINPTHREAD})
set(ZARVOLT_WINDOWS_PLATFORM_PLUGIN ${ZARVOLT_QT_PLUGIN_DIR}/platforms/qwindows.dll)
# The native look of push buttons and menus.
set(ZARVOLT_WINDOWS_STYLE_PLUGIN ${ZARVOLT_QT_PLUGIN_DIR}/styles/qwindowsvistastyle.dll)

set(bin ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})
set(ZARVOLT_BUILD_TREE_DLLS ${ZARVOLT_WINDOWS_DLLS})
if(BUILD_TESTING)
    list(APPEND ZARVOLT_BUILD_TREE_DLLS ${ZARVOLT_QT_BIN_DIR}/Qt6Test.dll)
endif()
# Copied stripped of their symbols, which are most of their size and no use to a user.
find_program(ZARVOLT_MINGW_STRIP x86_64-w64-mingw32-strip REQUIRED)
set(copied)
foreach(file IN LISTS ZARVOLT_BUILD_TREE_DLLS ZARVOLT_WINDOWS_PLATFORM_PLUGIN
                      ZARVOLT_WINDOWS_STYLE_PLUGIN)
    get_filename_component(name ${file} NAME)
    if(file STREQUAL ZARVOLT_WINDOWS_PLATFORM_PLUGIN)
        set(to ${bin}/platforms/${name})
    elseif(file STREQUAL ZARVOLT_WINDOWS_STYLE_PLUGIN)
        set(to ${bin}/styles/${name})
    else()
        set(to ${bin}/${name})
    endif()
    add_custom_command(OUTPUT ${to} DEPENDS ${file}
        COMMAND ${ZARVOLT_MINGW_STRIP} --strip-unneeded -o ${to} ${file} VERBATIM)
    list(APPEND copied ${to})
endforeach()
add_custom_target(windows_runtime ALL DEPENDS ${copied})

foreach(file IN LISTS ZARVOLT_WINDOWS_DLLS)
    get_filename_component(name ${file} NAME)
    install(FILES ${bin}/${name} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(FILES ${bin}/platforms/qwindows.dll DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES ${bin}/styles/qwindowsvistastyle.dll DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
set(CPACK_STRIP_FILES ON)

# A Windows user's documents, in Windows' line endings, which every editor there opens.
set(docs ${CMAKE_CURRENT_BINARY_DIR}/windows)
configure_file(windows/README.txt.in ${docs}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${docs}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${docs}/README.txt ${docs}/LICENSE.txt DESTINATION .)

# The zip, made by CPack.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zarvolt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zarvolt developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME zarvolt-${PROJECT_VERSION}-win64)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/commit-times.cmake)
include(CPack)

# The installer, from our own script (windows/zarvolt.nsi): CPack's NSIS generator installs for
# all users only. `cmake --build BUILD --target installer` stages the install tree, lists its
# files for the installer and the uninstaller, and runs makensis on them.
find_program(ZARVOLT_MAKENSIS makensis REQUIRED)
set(stage ${CMAKE_CURRENT_BINARY_DIR}/installer-root)
set(lists ${CMAKE_CURRENT_BINARY_DIR}/installer-lists)
set(ZARVOLT_INSTALLER ${PROJECT_BINARY_DIR}/zarvolt-${PROJECT_VERSION}-win64.exe)
add_custom_target(installer
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${CMAKE_COMMAND} -DROOT=${stage} -DFILES=${lists}/files.nsh
            -DUNFILES=${lists}/unfiles.nsh -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/nsis-files.cmake
    COMMAND ${ZARVOLT_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION}
            "-DPUBLISHER=${CPACK_PACKAGE_VENDOR}" -DCONTACT=${ZARVOLT_AUTHOR_EMAIL}
            -DFILES=${lists}/files.nsh -DUNFILES=${lists}/unfiles.nsh
            -DICON=${PROJECT_SOURCE_DIR}/forms/assets/smiley.ico -DLICENSE=${docs}/LICENSE.txt
            -DOUTFILE=${ZARVOLT_INSTALLER} ${CMAKE_CURRENT_SOURCE_DIR}/windows/zarvolt.nsi
    BYPRODUCTS ${ZARVOLT_INSTALLER}
    VERBATIM)
add_dependencies(installer zarvolt windows_runtime)
