// What a bubble reads, for its tests and benchmarks: the application state over in-memory
// preferences, the output-language catalogue (from the preferences or built in, never
// fetched) and the accessibility settings.
#pragma once

#include "core/APIClient.h"
#include "core/AppState.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PreferenceStore.h"
#include "fakes/FakeAccessTokenProvider.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryAccessibilityPreferences.h"
#include "platform/InMemoryLoginItem.h"

#include <memory>

namespace Velmo::Testing {

struct BubbleInputs {
    InMemoryPreferenceStore store;
    InMemoryLoginItem loginItem;
    RecordedApplicationActivation activation;
    AppState state{store, loginItem, activation};
    FakeAccessTokenProvider tokens;
    APIClient api{tokens};
    std::unique_ptr<LanguageConfigurationCache> languages = std::make_unique<LanguageConfigurationCache>(store, api);
    InMemoryAccessibilityPreferences accessibility;

    // Reads the catalogue from the preferences again, after a test stored one there.
    void reloadLanguages() { languages = std::make_unique<LanguageConfigurationCache>(store, api); }
};

} // namespace Velmo::Testing
