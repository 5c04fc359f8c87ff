// The one test against the desktop's real secret store. CI runs it inside a D-Bus session
// with an unlocked gnome-keyring and sets CI=true, so there it must run; a developer's
// plain ctest without a reachable secret service skips it.
#include "platform/linux/KeychainSessionStore.h"

#include "foundation/VelmoError.h"
#include "support/ErrorOf.h"
#include "support/EventLoop.h"
#include "support/Printers.h"
#include "support/RequiredService.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

#define SKIP_UNLESS_REQUIRED(why)                                                                                      \
    VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE(std::string("no secret store reachable (") + (why)                              \
                                       + "); run under dbus-run-session with gnome-keyring-daemon --unlock to include this test")

TEST(KeychainSessionStore, KeepsReplacesAndRemovesSecretsInTheRealSecretStore)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        SKIP_UNLESS_REQUIRED("DBUS_SESSION_BUS_ADDRESS is not set");

    // A service name of its own, so a developer's real session is never touched.
    KeychainSessionStore store(QStringLiteral(VELMO_APP_ID ".tests"));
    const QString key = QStringLiteral("session-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray secret = R"({"access_token":"a","refresh_token":"r"})" + QByteArray(1, '\0') + "\xff";

    auto firstWrite = start([&](CancellationToken) { return store.write(key, secret); });
    if (!waitUntil([&] { return firstWrite.isFinished(); }, 15000))
        SKIP_UNLESS_REQUIRED("the secret service did not answer within 15 s");
    if (const auto error = velmoErrorOf(firstWrite.outcome()))
        SKIP_UNLESS_REQUIRED(error->message().toStdString());

    const auto read = [&] { return finish(start([&](CancellationToken t) { return store.read(key, t); }), 15000).take(); };
    EXPECT_EQ(read(), secret);

    finish(start([&](CancellationToken) { return store.write(key, "replaced"); }), 15000).take();
    EXPECT_EQ(read(), QByteArray("replaced"));

    finish(start([&](CancellationToken) { return store.remove(key); }), 15000).take();
    EXPECT_EQ(read(), std::nullopt);
    // Removing what is not there is no error.
    EXPECT_TRUE(finish(start([&](CancellationToken) { return store.remove(key); }), 15000).isSuccess());
}
