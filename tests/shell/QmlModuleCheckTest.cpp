// The start-up check of the system's Qt Quick modules: the ones the views need load here,
// and a missing one is named, with the module really missing when it is one another
// imports, and the package that provides it.
#include "shell/QmlModuleCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmo;

TEST(QmlModuleCheck, TheViewsModulesLoadAndAMissingOneIsNamedWithItsPackage)
{
    const auto none = firstMissingQmlModule(qmlModulesTheViewsNeed());
    EXPECT_FALSE(none) << none->module.toStdString() << ": " << none->reason.toStdString();

    // A module that loads, then one that imports a module nobody installed.
    QTemporaryDir imports;
    ASSERT_TRUE(imports.isValid());
    QDir().mkpath(imports.path() + "/VelmoCheck/Outer");
    QFile qmldir(imports.path() + "/VelmoCheck/Outer/qmldir");
    ASSERT_TRUE(qmldir.open(QIODevice::WriteOnly));
    qmldir.write("module VelmoCheck.Outer\nimport VelmoCheck.Inner auto\n");
    qmldir.close();
    qputenv("QML_IMPORT_PATH", imports.path().toUtf8());
    const auto missing = firstMissingQmlModule({{"QtQuick", "qml6-module-qtquick"},
                                                {"VelmoCheck.Outer", "velmo-check-outer"},
                                                {"VelmoCheck.Inner", "velmo-check-inner"}});
    qunsetenv("QML_IMPORT_PATH");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->module, "VelmoCheck.Inner");
    EXPECT_EQ(missing->debianPackage, "velmo-check-inner");
    EXPECT_TRUE(missingQmlModuleMessage(*missing).contains("sudo apt install velmo-check-inner"))
        << missingQmlModuleMessage(*missing).toStdString();

    const auto absent = firstMissingQmlModule({{"VelmoCheck.Nowhere", "velmo-check-nowhere"}});
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->module, "VelmoCheck.Nowhere");
    EXPECT_EQ(missingQmlModuleMessage(*absent),
              "Velmo Rire cannot start: the Qt Quick module VelmoCheck.Nowhere is missing or does not load (" +
                  absent->reason + "). Install it with: sudo apt install velmo-check-nowhere");
}
