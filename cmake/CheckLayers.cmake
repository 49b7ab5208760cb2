# Fails when a source file includes a header from a layer it may not use. Each layer may include
# its own headers and those of the layers it builds on; nothing below includes anything above.
# SQLite and libcurl are spoken only by the SQLite wrapper and the HTTP client.
#
# An entry of an allowed list is a folder (any header directly in it) or one header.
set(allowed_text "platform/text")
set(allowed_store "platform/store;platform/text")
set(allowed_http "platform/http")
set(allowed_widgets "platform/widgets;platform/text")
set(allowed_tracking "tracking;platform/http;platform/text")
set(allowed_history "history;platform/store;platform/text")
set(allowed_ui "ui;history;tracking;platform/store;platform/widgets;platform/http;platform/text")
set(allowed_app "app;ui;history;tracking;platform/store;platform/widgets;platform/http;platform/text")
set(folders
  "platform/text=text" "platform/store=store" "platform/http=http" "platform/widgets=widgets"
  "tracking=tracking" "history=history" "ui=ui" "app=app")

# The two pages share the ui folder but never include each other, nor the window above them: what
# crosses between them goes through the window. Each page's files have a layer of their own; the
# other files of the folder (the window and what it alone uses) keep the folder's.
set(allowed_query_page
  "ui/query_page.h;ui/steps_model.h;ui/tracking_number.h;tracking;platform/widgets;platform/http;platform/text")
set(allowed_history_page
  "ui/history_page.h;ui/history_model.h;ui/parcel_refresh.h;ui/tracking_number.h;history;tracking;platform/store;platform/widgets;platform/http;platform/text")
set(files
  "ui/query_page=query_page" "ui/steps_model=query_page"
  "ui/history_page=history_page" "ui/history_model=history_page" "ui/parcel_refresh=history_page")

set(failures "")
foreach(entry IN LISTS folders)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 folder)
  list(GET pair 1 folder_layer)
  file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    set(layer ${folder_layer})
    get_filename_component(stem "${source}" NAME_WE)
    foreach(file_entry IN LISTS files)
      string(REPLACE "=" ";" file_pair "${file_entry}")
      list(GET file_pair 0 file)
      if(file STREQUAL "${folder}/${stem}")
        list(GET file_pair 1 layer)
      endif()
    endforeach()
    file(STRINGS "${source}" outside REGEX "^#include <(sqlite3\\.h|curl/)")
    foreach(line IN LISTS outside)
      if((line MATCHES "sqlite3" AND NOT folder STREQUAL "platform/store") OR
         (line MATCHES "curl/" AND NOT folder STREQUAL "platform/http"))
        string(APPEND failures "\n  ${folder}: ${source}: ${line}")
      endif()
    endforeach()
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "/")
        continue()  # generated headers of the layer's own build
      endif()
      set(ok FALSE)
      foreach(allowed IN LISTS allowed_${layer})
        if(allowed MATCHES "\\.h$")
          if(header STREQUAL allowed)
            set(ok TRUE)
          endif()
        elseif(header MATCHES "^${allowed}/[^/]+$")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        string(APPEND failures "\n  ${layer}: ${source} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes against the layering:${failures}")
endif()
message(STATUS "Every layer includes only itself and the layers below it")
