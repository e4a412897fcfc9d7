# Precompiled headers: the standard, GoogleTest and Qt headers most files include, parsed once
# per set instead of once per file. Only headers from outside the project: a change to ours never
# rebuilds a whole set.
#
#   okris_precompile_headers(TARGET SET [OWN])
#
# SET: std, gtest, qt_core, qt_network, qt_widgets, qt_chart (with QCustomPlot), qt_test_network,
# qt_test_widgets. Targets in one folder that name the same SET share the first one's header
# (REUSE_FROM): small executables then parse it once between them. OWN gives the target its own,
# for a target whose flags differ from the others' (GCC refuses a header built with other flags).

include_guard(GLOBAL)

set(OKRIS_PCH_std
    <algorithm> <array> <chrono> <cstdint> <cstdio> <cstring> <filesystem> <functional> <map>
    <memory> <optional> <set> <span> <string> <string_view> <system_error> <utility> <vector>)
set(OKRIS_PCH_gtest ${OKRIS_PCH_std} <random> <gtest/gtest.h> <gmock/gmock.h>)
set(OKRIS_PCH_qt_core ${OKRIS_PCH_std}
    <QCoreApplication> <QDir> <QFile> <QFileInfo> <QObject> <QPointer> <QString> <QStringList>
    <QTimer> <QUrl>)
set(OKRIS_PCH_qt_network ${OKRIS_PCH_qt_core}
    <QJsonArray> <QJsonDocument> <QJsonObject> <QNetworkAccessManager> <QNetworkReply>
    <QNetworkRequest> <QTcpServer> <QTcpSocket>)
set(OKRIS_PCH_qt_widgets ${OKRIS_PCH_qt_core}
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QFormLayout>
    <QGroupBox> <QHBoxLayout> <QImage> <QLabel> <QLineEdit> <QMenu> <QMessageBox> <QPainter>
    <QPixmap> <QPushButton> <QRadioButton> <QRegularExpression> <QScrollBar> <QTabWidget>
    <QVBoxLayout> <QWidget>)
set(OKRIS_PCH_qt_chart ${OKRIS_PCH_qt_widgets} <qcustomplot.h>)
set(OKRIS_PCH_qt_test_network ${OKRIS_PCH_qt_network} <QSignalSpy> <QTest>)
set(OKRIS_PCH_qt_test_widgets ${OKRIS_PCH_qt_widgets} <QSignalSpy> <QTemporaryDir> <QTest>)

function(okris_precompile_headers target set)
    if(NOT DEFINED OKRIS_PCH_${set})
        message(FATAL_ERROR "okris_precompile_headers: no header set '${set}'")
    endif()
    # GCC 12 drops the system-header status of code inlined from a precompiled header, so the
    # optimizer's false alarms inside the standard library (-Wstringop-overflow in std::string's
    # operator+) break -Werror builds: with GCC only unoptimized builds use them.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        return()
    endif()
    set(owner_property OKRIS_PCH_OWNER_${set})
    get_directory_property(owner ${owner_property})
    if(owner AND NOT "OWN" IN_LIST ARGN)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${target} PRIVATE ${OKRIS_PCH_${set}})
        if(NOT owner AND NOT "OWN" IN_LIST ARGN)
            set_directory_properties(PROPERTIES ${owner_property} ${target})
        endif()
    endif()
    # ccache caches files compiled with a precompiled header only when told to ignore the
    # header's macros and time stamps.
    if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
        set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
            "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CMAKE_CXX_COMPILER_LAUNCHER}")
    endif()
endfunction()
