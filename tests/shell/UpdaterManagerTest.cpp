// The updater wrapper: no check without a feed, and reports from the updater's own
// thread reach the main thread before anyone sees them.
#include "shell/UpdaterManager.h"

#include "support/EventLoop.h"

#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

// An updater that reports from a thread of its own, as update frameworks do.
struct ThreadedUpdater final : Updater {
    std::function<void(bool)> report;
    int checks = 0;
    void start(std::function<void(bool)> canCheckChanged) override { report = std::move(canCheckChanged); }
    void checkForUpdates() override { ++checks; }
    void reportFromAnotherThread(bool canCheck)
    {
        std::thread([this, canCheck] { report(canCheck); }).join();
    }
};

} // namespace

TEST(UpdaterManager, WithoutFeedNoCheckIsOffered)
{
    UpdaterManager manager(std::make_unique<UnavailableUpdater>());
    EXPECT_FALSE(manager.canCheckForUpdates());
    settle();
    EXPECT_FALSE(manager.canCheckForUpdates());
}

TEST(UpdaterManager, ReportsHopToTheMainThread)
{
    auto updater = std::make_unique<ThreadedUpdater>();
    ThreadedUpdater &model = *updater;
    UpdaterManager manager(std::move(updater));
    QList<Qt::HANDLE> notifiedOn;
    QObject::connect(&manager, &UpdaterManager::canCheckForUpdatesChanged, [&] { notifiedOn << QThread::currentThreadId(); });

    manager.checkForUpdates();
    EXPECT_EQ(model.checks, 0) << "no check before the updater allows one";

    model.reportFromAnotherThread(true);
    EXPECT_FALSE(manager.canCheckForUpdates()) << "seen only once the main thread runs it";
    settle();
    EXPECT_TRUE(manager.canCheckForUpdates());
    EXPECT_EQ(notifiedOn, QList<Qt::HANDLE>{QThread::currentThreadId()});
    manager.checkForUpdates();
    EXPECT_EQ(model.checks, 1);
}
