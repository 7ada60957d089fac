# What makes a build quicker, each kept for a measured gain (README, "Build
# time").

# ccache when installed (scripts/deps installs it): a build of a commit
# compiled before, in this clone or another, takes its objects from the
# cache. The precompiled headers below need these two sloppiness settings.
find_program(KOVRA_CCACHE ccache)
option(KOVRA_USE_CCACHE "Compile through ccache when it is installed" ON)
if(KOVRA_CCACHE AND KOVRA_USE_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${KOVRA_CCACHE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)  # ccache hashes the precompiled header GCC includes
  endif()
endif()

# Precompiled headers: the standard library, the client library, Qt Widgets
# and GoogleTest are parsed once per kind of target instead of once per
# file. A precompiled header is only used with the flags it was made with
# (GCC refuses one made with other -f options or macros its headers test),
# so there are four, each made by a target of its own and reused by every
# target of its kind: plain code, plain tests, widgets (Qt's -fPIC and
# macros), widget tests (with GoogleTest's and QtTest's macros). Clang (the
# fuzz build) compiles without them.
option(KOVRA_PCH "Precompiled headers (GCC)" ON)
set(KOVRA_PCH_STD <algorithm> <array> <charconv> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view> <utility>
    <vector> <mysql.h>)
set(KOVRA_PCH_QT <QAbstractButton> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFile> <QFont>
    <QFontMetrics> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QPainter>
    <QPlainTextEdit> <QPushButton> <QScrollBar> <QString> <QTreeWidget> <QWidget>)
set(KOVRA_PCH_GTEST <gtest/gtest.h>)
set(KOVRA_PCH_QTEST <QTest>)

set(KOVRA_PCH_ENABLED OFF)
if(KOVRA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(KOVRA_PCH_ENABLED ON)
  file(WRITE ${CMAKE_BINARY_DIR}/pch/empty.cpp "// the precompiled header's own target\n")
endif()

# The target that makes the precompiled header of a kind, linked to what
# gives the kind its flags.
function(kovra_pch_owner kind)
  if(KOVRA_PCH_ENABLED)
    add_library(kovra_pch_${kind} OBJECT ${CMAKE_BINARY_DIR}/pch/empty.cpp)
    target_link_libraries(kovra_pch_${kind} PRIVATE PkgConfig::MARIADB ${ARGN})
    target_compile_definitions(kovra_pch_${kind} PRIVATE KOVRA_VERSION="${PROJECT_VERSION}")
  endif()
endfunction()

if(KOVRA_PCH_ENABLED)
  kovra_pch_owner(plain)
  target_precompile_headers(kovra_pch_plain PRIVATE ${KOVRA_PCH_STD})
  kovra_pch_owner(qt Qt6::Widgets)
  target_precompile_headers(kovra_pch_qt PRIVATE ${KOVRA_PCH_STD} ${KOVRA_PCH_QT})
  # plain_tests and qt_tests are made in tests/, with the tests' flags.
endif()

# Gives a target the precompiled header of its kind: plain, plain_tests, qt
# or qt_tests.
function(kovra_use_pch target kind)
  if(KOVRA_PCH_ENABLED)
    target_precompile_headers(${target} REUSE_FROM kovra_pch_${kind})
  endif()
endfunction()
