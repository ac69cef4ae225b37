# The layers of src/, checked on every build (and by hand: cmake -DSRC=<src> -P CheckLayers.cmake).
#
#   core                 includes core only
#   store                core, store
#   kit                  core, store, kit
#   <area>/              core, store and the other areas' non-window code
#   <area>/ui/           the above, kit, and its own area's windows; another area's window
#                        only to open it, through a header named in OPENS below
#   shell                everything
#
# An area's window may open another area's window (the delivery opens label printing), but
# borrows no widget, picker or helper from it: those live in kit.
cmake_minimum_required(VERSION 3.20)
if(NOT SRC)
  message(FATAL_ERROR "CheckLayers: SRC (the src directory) is not given")
endif()

set(BASE core store kit shell)
# "<area>:<header>": an area's window may include this header of another area to open its window.
set(OPENS
  "receipt:printing/ui/prnlabels.h"            # the delivery prints its labels
  "receipt:masterdata/ui/partnerswindows.h"    # the suppliers' register
  "reports:printing/ui/prnlabels.h"            # the stock report prints labels
  "reports:receipt/ui/dostwindows.h"           # the delivery report opens the serials list
  "sales:masterdata/ui/partnerswindows.h"      # the own firms' register
  "sales:invoices/ui/outfactwindows.h"         # an invoice of the sale
  "sales:printing/ui/nastrprint.h"             # the print settings
  "offers:printing/ui/nastrprint.h"            # the print settings of the offer print
  "finance:receipt/ui/dostwindows.h"           # the deliveries of a supplier
  "stockops:finance/ui/nonpayedwindow.h"       # the unpaid goods of a supplier
  "secondhand:finance/ui/nonpayedwindow.h"     # the pay-out of a second-hand device
  "sales:warranty/ui/warrcardwindow.h"         # the warranty card of a sale
  "warranty:masterdata/ui/partnerswindows.h"   # the own firms' register
)

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(faults)
foreach(file IN LISTS files)
  string(REPLACE "/" ";" parts "${file}")
  list(LENGTH parts depth)
  if(depth LESS 2)
    continue() # main.cpp
  endif()
  list(GET parts 0 from)
  set(fromUi FALSE)
  if(depth GREATER 2)
    list(GET parts 1 second)
    if(second STREQUAL "ui")
      set(fromUi TRUE)
    endif()
  endif()
  file(STRINGS ${SRC}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue() # a file beside it
    endif()
    string(REPLACE "/" ";" hparts "${header}")
    list(LENGTH hparts hdepth)
    list(GET hparts 0 to)
    if(NOT EXISTS ${SRC}/${to})
      continue() # not ours (a library's header)
    endif()
    set(toUi FALSE)
    if(hdepth GREATER 2)
      list(GET hparts 1 hsecond)
      if(hsecond STREQUAL "ui")
        set(toUi TRUE)
      endif()
    endif()
    set(ok TRUE)
    set(own FALSE)
    if(to STREQUAL from)
      if(fromUi OR NOT toUi)
        set(own TRUE) # an area's code its own (its windows from its windows only)
      endif()
    endif()
    if(from STREQUAL "shell" OR own)
      # the shell takes anything
    elseif(from STREQUAL "core")
      set(ok FALSE)
    elseif(from STREQUAL "store")
      if(NOT to STREQUAL "core")
        set(ok FALSE)
      endif()
    elseif(from STREQUAL "kit")
      if(NOT to STREQUAL "core" AND NOT to STREQUAL "store")
        set(ok FALSE)
      endif()
    else() # an area
      if(to STREQUAL "shell")
        set(ok FALSE)
      elseif(to STREQUAL "kit")
        if(NOT fromUi)
          set(ok FALSE)
        endif()
      elseif(NOT to IN_LIST BASE)
        if(toUi)
          if(NOT fromUi OR NOT "${from}:${header}" IN_LIST OPENS)
            set(ok FALSE)
          endif()
        endif()
      endif()
    endif()
    if(NOT ok)
      list(APPEND faults "src/${file} includes \"${header}\"")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layer check: these includes cross the layers of src/ (see cmake/CheckLayers.cmake):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
