// The QML modules the onboarding views need, imported once however many of this folder's
// test files include this (the build may compile several of them as one unit).
#pragma once

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Velmo_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_Ui_KitPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_UiPlugin)
