# Puts the commented conf.ini beside the built programs when there is none there, so a build
# folder is a portable copy; one the developer edited (or the window wrote to) is left alone.
if(NOT EXISTS "${DESTINATION}")
    file(COPY_FILE "${SOURCE}" "${DESTINATION}")
endif()
