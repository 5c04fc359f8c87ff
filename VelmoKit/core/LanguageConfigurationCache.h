// Holds the current output-language configuration for the whole app: starts from the copy
// in the preference store (or the built-in catalogue), refreshes it from the backend at
// most once a day, saves the user's cycle and takes the backend's answer, and seeds the
// cycle from the system locale once per installation. The application delegate owns the
// one instance; it lives on the main thread and every operation runs there.
#pragma once

#include "core/APIClient.h"
#include "core/LocaleInfo.h"
#include "core/OutputLanguageConfiguration.h"
#include "core/PreferenceStore.h"
#include "foundation/Clock.h"

#include <QObject>

namespace Velmo {

// The body of the POST: the cycle and, unless none, the default language.
using SaveOutputLanguagePreferencesRequest = OutputLanguagePreferences;

class LanguageConfigurationCache final : public QObject {
    Q_OBJECT
public:
    static inline const QString configurationKey = QStringLiteral("output_language_configuration");
    static inline const QString versionKey = QStringLiteral("output_language_configuration_version");
    static inline const QString fetchedAtKey = QStringLiteral("output_language_configuration_fetched_at");
    static inline const QString onboardingSeededKey = QStringLiteral("output_language_onboarding_seeded");
    // The cycle chosen in the onboarding while the backend did not take it.
    static inline const QString unsavedOnboardingChoiceKey = QStringLiteral("output_language_unsaved_onboarding_choice");
    // Stored copies older than this (compared as text) are not used.
    static inline const QString minimumCompatibleVersion = QStringLiteral("2026-05-14-a");
    static constexpr double maxTTL = 86400; // seconds

    LanguageConfigurationCache(PreferenceStore &store, APIClient &client, Clock &clock = Clock::system(),
                               QObject *parent = nullptr);

    const OutputLanguageConfiguration &configuration() const { return m_configuration; }

    // Fetches and applies the backend's configuration unless the stored one is fresh and
    // `force` is false. Never fails: the configuration and the stored copy stay on error.
    QCoro::Task<void> refresh(bool force, CancellationToken token);
    // Sends the user's cycle and default, and applies the answer. Throws the backend
    // client's VelmoError; nothing changes locally on failure.
    QCoro::Task<void> savePreferences(QStringList preferred, std::optional<QString> defaultLanguage,
                                      CancellationToken token);
    // Once per installation: saves the cycle chosen in the onboarding when it was kept
    // unsaved, otherwise the one suggested by `locale`. Never fails; the seeded flag is only
    // set after a successful save.
    QCoro::Task<void> seedOnboardingDefaultsIfNeeded(LocaleInfo locale, CancellationToken token);

    // The onboarding could not save the user's cycle: it is kept on this computer and used
    // from now on, sent again whenever the backend next answers a refresh or the seeding,
    // and never replaced by the suggested cycle. Any successful save ends the keeping.
    void keepUnsavedOnboardingChoice(const QStringList &preferred);
    std::optional<QStringList> unsavedOnboardingChoice() const;

    // Sign-out: the cycle and default belong to the user who saved them. They go back to
    // the built-in ones, the stored copy is marked stale so the next sign-in fetches the
    // new user's, and answers to requests made before are dropped.
    void clearUserPreferences();

    // The suggested cycle for a locale, against the current languages.
    QStringList onboardingDefaultLanguageIDs(const LocaleInfo &locale) const;
    static QStringList suggestedLanguageIDs(const LocaleInfo &locale);
    static QStringList candidateLanguageIDs(const LocaleInfo &locale);

    // The name to show for an identifier: the option's name in the interface locale, or
    // the fixed chip label when no enabled option has that identifier.
    QString displayName(const QString &languageID) const;
    QString displayName(const QString &languageID, const LocaleInfo &locale) const;

    bool isStale() const;

    // The configuration used when no stored copy is usable.
    static OutputLanguageConfiguration builtInConfiguration();

Q_SIGNALS:
    void configurationChanged();

private:
    std::optional<OutputLanguageConfiguration> loadCached() const;
    void apply(const OutputLanguageConfiguration &configuration);
    // The configuration with the kept onboarding choice as the cycle, while there is one.
    OutputLanguageConfiguration withUnsavedChoice(OutputLanguageConfiguration configuration) const;
    // Sends the kept onboarding choice; true once the backend has taken it.
    QCoro::Task<bool> sendUnsavedOnboardingChoice(CancellationToken token);
    void store(const OutputLanguageConfiguration &configuration);
    // Answers to requests started at or before this sequence number are dropped.
    bool isDiscarded(quint64 sequence) const { return sequence <= m_discardedThrough; }

    PreferenceStore &m_store;
    APIClient &m_client;
    Clock &m_clock;
    OutputLanguageConfiguration m_configuration;

    // Every refresh and save takes the next number when it starts. A refresh answer is
    // dropped once a save that started after it has been applied: the later save wins.
    quint64 m_sequence = 0;
    quint64 m_lastAppliedSave = 0;
    quint64 m_discardedThrough = 0;
};

} // namespace Velmo
