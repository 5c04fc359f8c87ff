// The install coordinator over a scratch folder laid out as a mounted image with the bundle
// on it, a model of the running copies, a recording process starter and a manual clock.
#pragma once

#include "shell/InstallerCoordinator.h"
#include "shell/RunningCopies.h"

#include "platform/ApplicationActivation.h"
#include "platform/ProcessRunner.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace Velmo::Testing {

// Scripted view of other running copies. find ignores the name it is given and returns `running`.
// isRunning stays true while quitAfterPolls is -1, and then `polls` is not counted. With
// quitAfterPolls 3, it answers true for calls 0, 1 and 2 and false from the fourth call on.
struct ModelRunningCopies final : RunningCopies {
    std::optional<qint64> running;
    int quitAfterPolls = -1; // -1: never quits
    int polls = 0;
    QList<qint64> asked;
    std::optional<qint64> instance; // another copy, listening for later starts
    std::optional<qint64> find(const QString &) override { return running; }
    std::optional<qint64> runningInstance() override { return instance; }
    // Records each pid asked to quit, so tests can check who was asked and how often.
    void requestQuit(qint64 pid) override { asked << pid; }
    bool isRunning(qint64) override { return quitAfterPolls < 0 || polls++ < quitAfterPolls; }
};

// One coordinator per test over a fresh temporary root, with time advanced only by tests calling
// the manual clock.
struct InstallerFixture : ::testing::Test {
    QTemporaryDir root;
    ManualClock clock;
    ModelRunningCopies running;
    RecordingProcessRunner processes;
    RecordedApplicationActivation activation;
    int quits = 0;
    // Holds references to the members above, so those members must stay declared before it and are
    // constructed first. quit only counts calls, listVolume always lists the bundle alone, and
    // ownProcessId 777 is the pid that tests use as "this process".
    InstallerCoordinator coordinator{{
        .runningCopies = running,
        .processes = processes,
        .activation = activation,
        .clock = clock,
        .applicationIdentifier = "app.velmo.Velmo",
        .version = "1.2.0",
        .showWindow = {},
        .quit = [this] { ++quits; },
        .listVolume = [](const QString &) { return QStringList{"Velmo Rire"}; },
        .ownProcessId = 777,
    }};

    QString destination() const { return root.path() + "/apps/Velmo Rire"; }
    // The bundle sits at root/media/Velmo Rire on the volume root/media with device /dev/loop3 and
    // no backing image. Its identifier matches the coordinator's.
    InstallContext context() const
    {
        return {root.path() + "/media/Velmo Rire", destination(), root.path() + "/media", QString("/dev/loop3"),
                std::nullopt, "app.velmo.Velmo"};
    }
    // Writes the bundle's metadata with the same identifier and version the coordinator is built
    // with, so the copy on the image reads as this very app.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(root.path() + "/media/Velmo Rire");
        QFile meta(root.path() + "/media/Velmo Rire/bundle.json");
        meta.open(QIODevice::WriteOnly);
        meta.write(QJsonDocument(QJsonObject{{"identifier", "app.velmo.Velmo"}, {"version", "1.2.0"}}).toJson());
    }
    QString status() { return coordinator.state().status(); }
};

} // namespace Velmo::Testing
