# Precompiled headers for a build without a compiler launcher (CI, a newcomer's first build):
# Qt's headers, and QCustomPlot's header that pulls in nearly all of Qt, are parsed once a
# target instead of once a file. A build under ccache leaves them off, since ccache caches
# objects better without them and each file must then still include what it uses.

set(KALVEX_PCH_PLOT_TARGETS kalvex_plot dataview_tests)

# Every target that `target` links, through the project's own libraries.
function(kalvex_collect_links target out)
  set(seen ${${out}})
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links interface_links)
    if(NOT link OR link IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${link})
    if(TARGET ${link} AND link MATCHES "^kalvex_")
      kalvex_collect_links(${link} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(kalvex_precompile_headers target)
  set(links "")
  kalvex_collect_links(${target} links)
  # The test programs built on the shared test main include what it does: they take its
  # precompiled headers instead of compiling the same ones again each.
  if("kalvex_test_support" IN_LIST links AND NOT target IN_LIST KALVEX_PCH_PLOT_TARGETS)
    target_precompile_headers(${target} REUSE_FROM kalvex_test_support)
    return()
  endif()
  set(headers "")
  # QCustomPlot's header only where most files include it: loading so large a header costs
  # more than parsing Qt's few headers in a file that never needed it.
  if(target IN_LIST KALVEX_PCH_PLOT_TARGETS)
    list(APPEND headers <qcustomplot.h>)
  endif()
  if("Qt6::Widgets" IN_LIST links OR "Qt::Widgets" IN_LIST links)
    list(APPEND headers <QtWidgets/QWidget> <QtWidgets/QApplication>)
  endif()
  if("Qt6::Core" IN_LIST links OR "Qt::Core" IN_LIST links OR headers)
    list(APPEND headers <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QDateTime>
                        <QtCore/QVector> <QtCore/QHash>)
  endif()
  if("GTest::gtest" IN_LIST links OR "GTest::GTest" IN_LIST links)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  if("Qt6::Test" IN_LIST links)
    list(APPEND headers <QtTest/QSignalSpy>)
  endif()
  if(headers)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# Every executable and static library defined under `dir`.
function(kalvex_precompile_headers_under dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$" AND NOT imported)
      kalvex_precompile_headers(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kalvex_precompile_headers_under(${subdir})
  endforeach()
endfunction()
