# The layers include only what lies below them: cli -> jobs -> stream ->
# verify, digest -> platform. Run as a test: cmake -DSOURCE_DIR=... -P this file.
set(rules
  # folder    headers it must not include
  "jobs|cli/"
  "stream|cli/;jobs/"
  "verify|cli/;jobs/;stream/"
  "digest|cli/;jobs/;stream/;verify/;platform/"
  "platform|cli/;jobs/;stream/;verify/;digest/")
# Only platform/ knows the operating system.
set(os_headers "windows.h;unistd.h;fcntl.h;dirent.h;sys/stat.h;sched.h;io.h;shellapi.h;winioctl.h;sys/ioctl.h;linux/fs.h;pthread.h")

set(failures "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(REMOVE_AT parts 0)
  file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      foreach(banned IN LISTS parts)
        if(line MATCHES "\"${banned}")
          string(APPEND failures "${source}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

foreach(folder cli jobs stream verify digest)
  file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      foreach(header IN LISTS os_headers)
        if(line MATCHES "<${header}>")
          string(APPEND failures "${source}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "includes that cross the layers:\n${failures}")
endif()
