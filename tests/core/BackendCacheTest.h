// What the tests of the backend caches share: a local backend, a token stub, an in-memory
// preference store and virtual time. Each cache's test fixture builds its cache on top.
#pragma once

#include "core/PreferenceStore.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "fakes/FakeHttpServer.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace Velmo::Testing {

class BackendCacheTest : public ::testing::Test {
protected:
    FakeHttpServer server;
    FakeAccessTokenProvider tokens;
    InMemoryPreferenceStore store;
    ManualClock clock;
    QString baseURL = server.baseUrl();

    // The clock's time as the caches store it: seconds since 1970.
    double now() const { return double(clock.now().toMSecsSinceEpoch()) / 1000.0; }

    // Stores each value under its key; an invalid QVariant removes the key.
    void storeValues(std::initializer_list<std::pair<QString, QVariant>> values)
    {
        for (const auto &[key, value] : values) {
            if (value.isValid())
                store.set(key, value);
            else
                store.remove(key);
        }
    }
};

} // namespace Velmo::Testing
