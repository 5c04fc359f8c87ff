// For the tests that use a service of the machine (the secret store, the audio server):
// in CI (CI=true) scripts/test-services.sh has started every one of them, so a missing
// service fails the test; on a developer's machine without it the test skips, saying why.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace Velmo::Testing {

inline bool servicesRequired()
{
    const QByteArray ci = qgetenv("CI").toLower();
    return !ci.isEmpty() && ci != "0" && ci != "false";
}

} // namespace Velmo::Testing

// Ends the calling test: a failure when services are required, a skip otherwise.
#define VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE(why)                                                                        \
    do {                                                                                                               \
        if (::Velmo::Testing::servicesRequired())                                                                      \
            FAIL() << "a service the test needs is missing (CI=true): " << (why);                                      \
        GTEST_SKIP() << (why);                                                                                         \
    } while (false)

// Ends the calling test when `missing`, what the test needs and the machine lacks (a
// std::optional<QString>), holds a reason.
#define VELMO_REQUIRE_NONE_MISSING(missing)                                                                            \
    do {                                                                                                               \
        if (const auto velmoMissing = (missing))                                                                       \
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE(velmoMissing->toStdString());                                           \
    } while (false)
