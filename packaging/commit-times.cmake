# Run by CPack between staging the files and packing them: with SOURCE_DATE_EPOCH set, as
# scripts/release sets it to the commit's time, every staged file takes that time and every
# folder the same mode whatever the umask, so that the installer and the zip hold the same
# bytes whenever and by whomever they are made.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
    if(staged)
        foreach(path IN LISTS staged)
            if(IS_DIRECTORY ${path})
                file(CHMOD ${path} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
            endif()
        endforeach()
        execute_process(COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} ${staged}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endif()
