# Run by CPack between staging the files and packing them: with SOURCE_DATE_EPOCH set, as
# scripts/release sets it to the commit's time, every staged file takes that time, so that the
# installer and the zip hold the same bytes whenever they are made.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
    if(staged)
        execute_process(COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} ${staged}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endif()
