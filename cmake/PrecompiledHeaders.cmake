# Precompiled headers for the app's libraries, which are compiled file by file: the Qt,
# QCoro and standard headers most sources include are parsed once per library instead of
# once per source, which is most of each source's compile time. Each library precompiles
# its own (its flags and Qt module definitions are its own), with the headers of the Qt
# modules it links. A source still includes what it uses: the precompiled header only
# spares the parsing, so a missing include can go unnoticed in this build.
set(VELMO_PRECOMPILED_CORE
    <algorithm> <chrono> <cstdint> <functional> <memory> <mutex> <optional> <utility> <vector>
    <QByteArray> <QCoreApplication> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
    <QList> <QObject> <QPointer> <QString> <QStringList> <QUrl>)
set(VELMO_PRECOMPILED_QCORO <QCoroTask>)
set(VELMO_PRECOMPILED_GUI <QColor> <QGuiApplication>)
set(VELMO_PRECOMPILED_QUICK <QQmlEngine> <QQuickItem> <QQuickWindow>)

# velmo_precompile_headers(<target> [QCORO] [GUI] [QUICK])
# Unity builds (the sanitizer and fuzz builds) already parse the headers once per batch of
# eight sources: there a precompiled header takes no time off and only fills the disk.
function(velmo_precompile_headers target)
    if(CMAKE_UNITY_BUILD)
        return()
    endif()
    cmake_parse_arguments(ARG "QCORO;GUI;QUICK" "" "" ${ARGN})
    set(headers ${VELMO_PRECOMPILED_CORE})
    if(ARG_QCORO)
        list(APPEND headers ${VELMO_PRECOMPILED_QCORO})
    endif()
    if(ARG_GUI OR ARG_QUICK)
        list(APPEND headers ${VELMO_PRECOMPILED_GUI})
    endif()
    if(ARG_QUICK)
        list(APPEND headers ${VELMO_PRECOMPILED_QUICK})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
